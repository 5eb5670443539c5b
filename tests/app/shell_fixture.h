#pragma once
// The shell on a scripted desktop, with a scratch folder for its files.
#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "app/shell.h"
#include "fake_platform.h"
#include "scratch_folder.h"

namespace blokaro::test {

class ShellFixture : public ::testing::Test {
protected:
    ScratchFolder dir;
    FakePlatform platform;
    AppState state;

    // Handles every queued event.
    void run() { runEventLoop(platform, state); }
    void click(Control control) {
        platform.click(control);
        run();
    }
    void menu(MenuCommand command) {
        // Built in place: a temporary Event makes GCC 12 warn of a string it never reads.
        platform.events.emplace_back(std::in_place_type<MenuEvent>, command);
        run();
    }
    // The command, with the answer its dialog gets (empty: the dialog is cancelled).
    void menu(MenuCommand command, const std::string& answer) {
        platform.dialogAnswers.push_back(answer);
        menu(command);
    }
    void drop(const std::string& names) {
        platform.events.push_back(DropEvent{names});
        run();
    }
};

}  // namespace blokaro::test
