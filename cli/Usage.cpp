#include "Usage.h"

#include "Errors.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

namespace vardel::cli {
namespace {

// The edits (insertion, removal, change, two neighbours swapped) that turn one word into another.
std::size_t EditDistance(std::string_view from, std::string_view to) {
    const std::size_t rows = from.size() + 1;
    const std::size_t columns = to.size() + 1;
    std::vector<std::size_t> d(rows * columns);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& {
        return d[i * columns + j];
    };
    for (std::size_t i = 0; i < rows; ++i) {
        at(i, 0) = i;
    }
    for (std::size_t j = 0; j < columns; ++j) {
        at(0, j) = j;
    }
    for (std::size_t i = 1; i < rows; ++i) {
        for (std::size_t j = 1; j < columns; ++j) {
            const std::size_t change = from[i - 1] == to[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
            if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(rows - 1, columns - 1);
}

// The name a misspelt word most likely meant: the one it begins, or one at most two edits away.
std::optional<std::string> Nearest(std::string_view word, const std::vector<std::string>& names) {
    std::optional<std::string> best;
    std::size_t bestDistance = 3;
    for (const auto& name : names) {
        const std::size_t distance = name.starts_with(word) ? 1 : EditDistance(word, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string Joined(const std::vector<std::string>& names, std::string_view conjunction) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            joined += i + 1 == names.size() ? " " + std::string(conjunction) + " " : ", ";
        }
        joined += names[i];
    }
    return joined;
}

// The option's name as typed: "--driver" of "--driver=x", "-o" of "-o".
std::string_view OptionWord(std::string_view argument) {
    if (argument.starts_with("--")) {
        return argument.substr(0, argument.find('='));
    }
    return argument.size() == 2 && argument[0] == '-' ? argument : std::string_view();
}

std::vector<std::string> LongOptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const auto& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
    }
    return names;
}

} // namespace

void CheckCommandWord(const std::vector<std::string>& arguments, const CLI::App& app) {
    std::vector<std::string> commands;
    for (const CLI::App* command : app.get_subcommands({})) {
        commands.push_back(command->get_name());
    }
    if (arguments.empty()) {
        throw EUsageError("give a command: " + Joined(commands, "or"));
    }
    const std::string& word = arguments.front();
    if (word.starts_with("-") ||
        std::find(commands.begin(), commands.end(), word) != commands.end()) {
        return;
    }
    const auto nearest = Nearest(word, commands);
    throw EUsageError("'" + word + "' is no command" +
                      (nearest ? "; did you mean '" + *nearest + "'?" : ".") +
                      " The commands are " + Joined(commands, "and"));
}

void CheckRepeatedOptions(const std::vector<std::string>& arguments, const CLI::App& command) {
    std::map<const CLI::Option*, std::string> seen;
    for (const auto& argument : arguments) {
        if (argument == "--") {
            return;
        }
        const std::string_view word = OptionWord(argument);
        const CLI::Option* option =
            word.empty() ? nullptr : command.get_option_no_throw(std::string(word));
        if (option == nullptr) {
            continue;
        }
        const auto [previous, first] = seen.try_emplace(option, word);
        if (!first) {
            const std::string& earlier = previous->second;
            throw EUsageError(std::string(word) + " is given more than once" +
                              (earlier != word ? " (also as " + earlier + ")" : "") +
                              "; give it once");
        }
    }
}

std::vector<std::string> WithEmptyValuesKept(const std::vector<std::string>& arguments,
                                             const CLI::App& command) {
    std::vector<std::string> kept;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--") {
            kept.insert(kept.end(), argument, arguments.end());
            break;
        }
        const std::string_view name = std::string_view(*argument).substr(0, argument->size() - 1);
        const CLI::Option* option = nullptr;
        if (name.starts_with("--") && argument->ends_with('=') &&
            name.find('=') == std::string_view::npos) {
            option = command.get_option_no_throw(std::string(name));
        }
        if (option != nullptr && option->get_items_expected_min() > 0) {
            kept.emplace_back(name);
            kept.emplace_back();
        } else {
            kept.push_back(*argument);
        }
    }
    return kept;
}

std::string UnexpectedArgumentMessage(const CLI::App& app, const CLI::App& command) {
    // What the command left over, or, after "--", what it handed back to the program.
    std::vector<std::string> extras = command.remaining();
    if (extras.empty()) {
        extras = app.remaining(true);
    }
    if (extras.empty()) {
        return "an argument was not expected";
    }
    const std::string& first = extras.front();
    const std::string word(OptionWord(first));
    // A word that names an option of the command was left over only because it came after "--".
    const bool isOption = !word.empty() && command.get_option_no_throw(word) != nullptr;
    if (first.starts_with("-") && first.size() > 1 && !isOption) {
        const auto nearest = Nearest(word.empty() ? first : word, LongOptionNames(command));
        return "there is no option " + (word.empty() ? first : word) +
               (nearest ? "; did you mean " + *nearest + "?" : "");
    }
    return "'" + first + "' was not expected here";
}

} // namespace vardel::cli
