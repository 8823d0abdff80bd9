// Korvan's application on the headless screen in a program directory of its own.
#include "kvappfixture.h"

#include <cstdlib>

#include "app/paths.h"
#include "tests/support/files.h"
#include "tests/support/inifile.h"
#include "tv/codepage.h"
#include "views/tools.h"

namespace fs = std::filesystem;

// Points the application's global paths at the test's directory, puts up a headless screen and
// takes it down again after the test. Settings files must be written before launch or startApp
// builds the application. Keys queued with keys wait until runScript enters the loop, while
// command reaches the application at once.
void KvAppScreenTest::SetUp() {
    SettingsDir::SetUp();
    _exePath = dir.string() + "/";
    IniName = _exePath + "KORVAN.INI";
    curDir.clear();
    saved = fs::current_path();
    screen = &TScreen::initHeadless(80, 50);
    TView::setCommands(TCommandSet());
    if (messageBoxes_) {
        installMessageBoxes();
    }
}

void KvAppScreenTest::TearDown() {
    TScreen::done();
    codepage::setAtascii(false);
    codepage::clearPatches();
    fs::current_path(saved);
    SettingsDir::TearDown();
}

std::string KvAppScreenTest::tree() {
    const char* t = std::getenv("KORVAN_TREE");
    return t != nullptr ? t : "";
}

void KvAppScreenTest::copyFromTree(std::initializer_list<const char*> names) const {
    // copy_file throws when the source is missing or the target already exists.
    for (const char* f : names) {
        fs::copy_file(fs::path(tree()) / f, dir / f);
    }
}

void KvAppScreenTest::shippedSettings(int okna) const {
    kvtest::writeFile(ini, kvtest::readFile(tree() + "/KORVAN.INI"));
    kvtest::setIniEntry(ini, "Okna", std::to_string(okna));
}

void KvAppScreenTest::writeSettings(int okna, const std::string& more) const {
    kvtest::writeFile(ini, "[Wyglad]\nOkna=" + std::to_string(okna) + "\nUsuniete=0\n" + more);
}

std::string KvAppScreenTest::frontBox() {
    auto* d = dynamic_cast<TDialog*>(TProgram::deskTop->current);
    if (d == nullptr) return "(no box)";
    for (TView* v : d->subviews()) {
        auto* t = dynamic_cast<TStaticText*>(v);
        // A TLabel also passes the cast to TStaticText, so it is skipped; a box with labels alone
        // gives its title.
        if (t != nullptr && dynamic_cast<TLabel*>(v) == nullptr) return t->getText();
    }
    return d->title;
}

std::unique_ptr<TKvApp> KvAppScreenTest::launch(std::vector<std::string> arguments) {
    args = std::move(arguments);
    argv.clear();
    // argv points into the strings of args, so args must stay unchanged while the application may
    // read them.
    for (auto& a : args) argv.push_back(a.data());
    return std::make_unique<TKvApp>(static_cast<int>(argv.size()), argv.data());
}

void KvAppTestBase::TearDown() {
    // The application must go while its screen still stands.
    app.reset();
    KvAppScreenTest::TearDown();
}

void KvAppTestBase::startApp(const std::string& image) {
    // Without this, the new application would be built before the assignment destroyed the old
    // one.
    app.reset();
    app = launch({"korvan", image});
}

void KvAppTestBase::command(std::uint16_t c) {
    TEvent e = TEvent::command(c);
    app->handleEvent(e);
}

void KvAppTestBase::keys(const std::vector<ushort>& list) {
    for (ushort k : list) screen->pushKey(k);
}

void KvAppTestBase::runScript() {
    // Queued last, so the script's earlier entries come first.
    screen->pushCall([] { TProgram::application->endModal(cmQuit); });
    app->run();
}
