#pragma once

#include "config/ConfiguratorControls.h"

#include <emscripten/val.h>
#include <string>
#include <utility>

namespace vardel::web {

// A number entry of the page. `form` is the page's side: an object with text(name),
// setText(name, text) and setColor(name, red), which reach the element of that name.
class TPageEntry final : public IEntryControl {
public:
    TPageEntry(emscripten::val form, std::string name)
        : form_(std::move(form))
        , name_(std::move(name)) {}

    [[nodiscard]] std::string Text() const override;
    void SetText(const std::string& text) override;
    void SetColor(TColor color) override;

private:
    emscripten::val form_;
    std::string name_;
};

// A list of the page: its selected index, through itemIndex(name) of the same object.
class TPageList final : public IListControl {
public:
    TPageList(emscripten::val form, std::string name)
        : form_(std::move(form))
        , name_(std::move(name)) {}

    [[nodiscard]] std::int32_t ItemIndex() const override;

private:
    emscripten::val form_;
    std::string name_;
};

} // namespace vardel::web
