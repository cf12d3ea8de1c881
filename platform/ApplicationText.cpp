#include "ApplicationText.h"

#include "Exceptions.h"

#include <algorithm>

namespace vardel {

std::string TitleFromExecutablePath(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    if (title.size() > 1) {
        std::transform(title.begin() + 1, title.end(), title.begin() + 1, [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
    }
    return title;
}

std::string ShownErrorText(std::string_view message) {
    std::string text(message);
    // Compared as unsigned bytes: every byte of a non-ASCII UTF-8 character is above ".".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

std::optional<std::string> MessageToShow(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return std::nullopt;
    } catch (const Exception& shown) {
        return shown.Message();
    } catch (const std::exception& shown) {
        return shown.what();
    } catch (...) {
        return "";
    }
}

std::string StartupFailureText(const std::exception_ptr& error) {
    const auto message = MessageToShow(error);
    if (!message || message->empty()) {
        return "The program could not start: an unknown error ended its start-up";
    }
    return *message;
}

int RunStartup(const std::function<void()>& startUp,
               const std::function<void(const std::string&)>& show) {
    try {
        startUp();
        return 0;
    } catch (...) {
        show(StartupFailureText(std::current_exception()));
        return kStartupFailed;
    }
}

} // namespace vardel
