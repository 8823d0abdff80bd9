// Korvan's application on the headless screen (80x50), in a program directory of
// its own: the test's settings directory is the program's (_exePath, IniName), no
// working directory is known yet, and the real message boxes answer unless a test
// asks otherwise. The current directory is given back afterwards.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/kvapp.h"
#include "settingsdir.h"
#include "tv/tv.h"

class KvAppScreenTest : public SettingsDir {
protected:
    explicit KvAppScreenTest(bool messageBoxes = true) : messageBoxes_(messageBoxes) {}
    void SetUp() override;
    void TearDown() override;

    // The runnable tree that the build made ($KORVAN_TREE), "" when it is not set.
    static std::string tree();
    // Copies the shipped files of the tree into the program directory.
    void copyFromTree(std::initializer_list<const char*> names) const;
    // The shipped settings file with the entry Okna set to okna.
    void shippedSettings(int okna) const;
    // A settings file of its own: the windows okna, then more lines.
    void writeSettings(int okna, const std::string& more = "") const;
    // The text of the box that waits in front: a message box's text as the box
    // holds it, else an input box's title; "(no box)" when none waits.
    static std::string frontBox();
    // A new application started with the arguments (the program's name first); the
    // arguments live in args and argv until the next launch.
    std::unique_ptr<TKvApp> launch(std::vector<std::string> arguments);

    THeadlessBackend* screen = nullptr;
    std::filesystem::path saved;  // the current directory before the test
    std::vector<std::string> args;
    std::vector<char*> argv;

private:
    bool messageBoxes_;
};

// The same with one application at a time, held by the test.
class KvAppTestBase : public KvAppScreenTest {
protected:
    using KvAppScreenTest::KvAppScreenTest;
    void TearDown() override;

    // Ends the application there is, then starts Korvan on the image.
    void startApp(const std::string& image);
    // Hands the command to the application, as its menu does.
    void command(std::uint16_t c);
    // Keys queued for the loop.
    void keys(const std::vector<ushort>& list);
    // Runs the application's loop over what the script holds, then ends it.
    void runScript();

    std::unique_ptr<TKvApp> app;
};
