#pragma once
// Sets environment variables for one scope and puts back what was there: for tests of what
// the engine takes from the desktop's settings (the locale that orders names).

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class ScopedEnvironment {
public:
    // Each pair is a variable and its value; a value of nullopt unsets the variable.
    explicit ScopedEnvironment(
        std::vector<std::pair<std::string, std::optional<std::string>>> settings) {
        for (auto& [name, value] : settings) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            set(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            set(it->first, it->second);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // The desktop's collation locale set to `locale` alone (LC_ALL), whatever the machine has.
    static ScopedEnvironment collationLocale(const std::string& locale) {
        return ScopedEnvironment(
            {{"LC_ALL", locale}, {"LC_COLLATE", std::nullopt}, {"LANG", std::nullopt}});
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace test_support
