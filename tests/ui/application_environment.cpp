// Every window test runs inside the program's own application object, with settings and
// runtime files of its own: Qt's file dialogs remember the last folder they showed in the
// user's settings, and tests running side by side must not steer each other's dialogs.
// The application is given Qt's own command-line options, as a user might type them; the
// program must ignore them, and every window test checks the window as designed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ui/application.h"

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ui_tests-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home_ = pattern;
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home_.c_str(), 1);  // mkdtemp made it private
        application_ = std::make_unique<TApplication>(argc_, argv_);
    }

    void TearDown() override {
        application_.reset();
        std::filesystem::remove_all(home_);
    }

private:
    static constexpr const char* kArguments[] = {
        "ui_tests", "-qwindowtitle", "Other",    "-geometry",        "300x100+5+5",
        "-style",   "windows",       "-reverse", "-qwindowgeometry", "300x100+5+5",
    };
    std::vector<std::string> strings_{std::begin(kArguments), std::end(kArguments)};
    std::vector<char*> pointers_ = pointersTo(strings_);
    int argc_ = static_cast<int>(strings_.size());
    char** argv_ = pointers_.data();

    static std::vector<char*> pointersTo(std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        for (std::string& s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        return pointers;
    }
    std::filesystem::path home_;
    std::unique_ptr<TApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
