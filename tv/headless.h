// A screen in memory with scripted input, for tests.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "backend.h"

// Thrown when a modal loop asks for input after the script has run out, so that a
// test that forgot to end its dialog fails instead of hanging.
struct TScriptExhausted : std::runtime_error {
    TScriptExhausted() : std::runtime_error("headless screen: scripted input exhausted") {}
};

class THeadlessBackend : public TBackend {
public:
    THeadlessBackend(int cols, int rows);

    TPoint size() const override { return {cols, rows}; }
    void requestSize(int c, int r) override;
    void flush(const TScreenBuffer& screen) override;
    // Scripted events arrive only on waiting polls, so the program's idle pass and
    // screen flush run before every event, as they would between keystrokes.
    bool getEvent(TEvent& event, int timeoutMs) override;
    bool takeResize() override;
    void suspend() override { ++suspendCount; }
    void resume() override { ++resumeCount; }
    int paletteMode() const override { return mode; }
    std::size_t bytesWritten() const override { return cellsWritten; }

    // Script.
    void pushKey(ushort keyCode, ushort ctrlState = 0);
    void pushText(const std::string& text);  // typed characters
    void pushMouse(ushort what, TPoint where, uchar buttons = mbLeftButton, uchar flags = 0);
    void pushClick(TPoint where, bool doubleClick = false);
    void pushEvent(const TEvent& event);
    // Runs f when the script reaches this point (to look at the screen mid-dialog).
    void pushCall(std::function<void()> f);
    // Changes the size as a terminal resize would.
    void resizeTo(int c, int r);
    bool scriptEmpty() const { return script.empty(); }
    // Empty polls allowed before TScriptExhausted is thrown (0: never throws).
    int emptyPollLimit = 200;

    // What was shown by the last flush.
    const TScreenBuffer& shown() const { return screen; }
    // Text of row y from column x, w cells, as UTF-8 under the current font.
    std::string text(int x, int y, int w) const;
    std::string row(int y) const { return text(0, y, cols); }
    // Rows y0..y1-1 of columns x0..x1-1, joined by '\n'.
    std::string region(int x0, int y0, int x1, int y1) const;
    std::uint8_t attrAt(int x, int y) const;
    std::uint8_t charAt(int x, int y) const;
    // True when the text occurs anywhere on the shown screen.
    bool contains(const std::string& s) const;
    std::string dump() const;

    int mode = apColor;
    // The last size asked for with requestSize ({0, 0}: none).
    TPoint requested;
    int suspendCount = 0;
    int resumeCount = 0;
    int flushCount = 0;

private:
    int cols;
    int rows;
    bool resized = false;
    int emptyPolls = 0;
    std::size_t cellsWritten = 0;
    struct Step {
        TEvent event;
        std::function<void()> call;
    };
    std::deque<Step> script;
    TScreenBuffer screen;
};
