/*
 * Passes each read or write of a control to the page's form object under the control's name, so
 * the values stay in the page and none is cached here.
 */
#include "PageControls.h"

#include "config/ControlNames.h"

namespace vardel::web {

std::string TPageEntry::Text() const {
    return form_.call<std::string>("text", name_);
}

void TPageEntry::SetText(const std::string& text) {
    form_.call<void>("setText", name_, text);
}

// The page gets only a flag: clRed arrives as true and every other colour as false.
void TPageEntry::SetColor(TColor color) {
    form_.call<void>("setColor", name_, color == TColor::clRed);
}

std::int32_t TPageList::ItemIndex() const {
    return form_.call<std::int32_t>("itemIndex", name_);
}

TConfiguratorControls TPageControls::Bind(TStrings& lineBuffer) {
    return BindControls(
        [this](std::string_view name) -> IListControl& {
            // A repeated name gets the control made first, and std::map keeps the returned
            // reference valid as others are added.
            return lists_.try_emplace(std::string(name), form_, std::string(name)).first->second;
        },
        [this](std::string_view name) -> IEntryControl& {
            return entries_.try_emplace(std::string(name), form_, std::string(name)).first->second;
        },
        lineBuffer);
}

} // namespace vardel::web
