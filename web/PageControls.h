#pragma once

#include "config/ConfiguratorControls.h"

#include <emscripten/val.h>
#include <map>
#include <string>
#include <string_view>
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

// The page's controls, made as the core's commands ask for them by name.
class TPageControls {
public:
    explicit TPageControls(emscripten::val form)
        : form_(std::move(form)) {}

    TConfiguratorControls Bind(TStrings& lineBuffer);

private:
    emscripten::val form_;
    std::map<std::string, TPageList> lists_;
    std::map<std::string, TPageEntry> entries_;
};

} // namespace vardel::web
