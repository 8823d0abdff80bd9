// TView: a rectangle of the screen that draws itself and handles events.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "commands.h"
#include "drawbuffer.h"
#include "event.h"
#include "palette.h"

class TGroup;

class TObject {
public:
    virtual ~TObject() = default;
    // Takes the object out of whatever holds it and deletes it.
    static void destroy(TObject* o);
    virtual void shutDown() {}
};

// The set of enabled commands (0-255; commands above 255 cannot be disabled).
class TCommandSet {
public:
    TCommandSet() { bits.set(); }
    bool has(std::uint16_t cmd) const { return cmd > 255 || bits.test(cmd); }
    void enable(std::uint16_t cmd) { if (cmd <= 255) bits.set(cmd); }
    void disable(std::uint16_t cmd) { if (cmd <= 255) bits.reset(cmd); }
    void enableAll() { bits.set(); }
    friend bool operator==(const TCommandSet& a, const TCommandSet& b) { return a.bits == b.bits; }
    friend bool operator!=(const TCommandSet& a, const TCommandSet& b) { return !(a == b); }

private:
    std::bitset<256> bits;
};

class TView : public TObject {
public:
    explicit TView(const TRect& bounds);
    ~TView() override;

    // Geometry.
    TRect getBounds() const;
    TRect getExtent() const;  // (0, 0, size)
    TRect getClipRect() const;
    virtual void sizeLimits(TPoint& min, TPoint& max);
    virtual void changeBounds(const TRect& bounds);
    // The bounds the view takes when its owner's size has just changed by delta.
    // They follow the grow mode from where the view stood before its owner began to
    // change size, so that a shrink and a grow back to the former size give the
    // former bounds, whatever the size limits cut off in between.
    virtual void calcBounds(TRect& bounds, TPoint delta);
    // Called by the owner once it has moved the view for a change of its size.
    void notePlacedByOwner();
    void setBounds(const TRect& bounds);
    void locate(TRect& bounds);  // changes bounds within the size limits, redrawing
    void moveTo(int x, int y);
    void growTo(int x, int y);
    TPoint makeGlobal(TPoint source) const;
    TPoint makeLocal(TPoint source) const;
    bool mouseInView(TPoint mouse) const;
    bool containsMouse(const TEvent& event) const;

    // Drawing.
    virtual void draw();
    void drawView();
    bool exposed() const;
    virtual TPalette& getPalette() const;
    std::uint8_t mapColor(std::uint8_t index) const;
    // Two colour indices in one word (low and high byte) mapped to two attributes.
    std::uint16_t getColor(std::uint16_t color) const;
    // Writes h rows of w cells; row r comes from cells[r * w].
    void writeBuf(int x, int y, int w, int h, const TScreenCell* cells);
    void writeBuf(int x, int y, int w, int h, const TDrawBuffer& b);
    void writeLine(int x, int y, int w, int h, const TDrawBuffer& b);
    void writeChar(int x, int y, char c, std::uint8_t color, int count);
    void writeStr(int x, int y, const char* str, std::uint8_t color);

    // Cursor.
    void setCursor(int x, int y);
    void showCursor();
    void hideCursor();
    void normalCursor();
    void blockCursor();

    // Events.
    virtual void handleEvent(TEvent& event);
    void clearEvent(TEvent& event);
    virtual void getEvent(TEvent& event);
    virtual void putEvent(const TEvent& event);
    bool mouseEvent(TEvent& event, std::uint16_t mask);
    virtual void endModal(std::uint16_t command);
    virtual std::uint16_t execute();
    virtual bool valid(std::uint16_t command);

    // State.
    virtual void setState(std::uint16_t aState, bool enable);
    bool getState(std::uint16_t aState) const { return (state & aState) == aState; }
    void select();
    bool focus();
    void show();
    void hide();
    void makeFirst();
    void putInFrontOf(TView* target);
    TView* nextView() const;
    TView* prevView() const;
    TView* TopView();
    virtual std::uint16_t getHelpCtx();

    // Data transfer.
    virtual std::size_t dataSize();
    virtual void getData(void* rec);
    virtual void setData(void* rec);

    // Dragging (moving or growing with the mouse or the keyboard).
    void dragView(TEvent& event, std::uint8_t mode, TRect& limits, TPoint minSize, TPoint maxSize);

    // Command sets (shared by all views).
    static bool commandEnabled(std::uint16_t command);
    static void enableCommand(std::uint16_t command);
    static void disableCommand(std::uint16_t command);
    static void enableCommands(const TCommandSet& commands);
    static void disableCommands(const TCommandSet& commands);
    static void getCommands(TCommandSet& commands);
    static void setCommands(const TCommandSet& commands);
    static bool commandSetChanged;

    void shutDown() override;

    TGroup* owner = nullptr;
    TPoint origin;
    TPoint size;
    TPoint cursor;
    std::uint8_t growMode = 0;
    std::uint8_t dragMode = dmLimitLoY;
    std::uint16_t helpCtx = hcNoContext;
    std::uint16_t state = sfVisible;
    std::uint16_t options = 0;
    std::uint16_t eventMask = evMouseDown | evKeyDown | evCommand;

    static constexpr std::uint8_t errorAttr = 0xCF;
    static constexpr std::uint8_t shadowAttr = 0x08;
    static TPoint shadowSize;

    // The modal view that events go to now (set while execView runs one).
    static TView* theTopView;

protected:
    // Where a change of the owner's size starts from: the bounds the view had before
    // its owner began to change size, and (in total) how much the owner has changed
    // since then; delta is the change just made. A view moved or resized otherwise
    // since the last change starts from where it stands now.
    TRect resizeStart(TPoint delta, TPoint& total);

    // Redraws what lies under this view (after it was hidden, moved or resized).
    void drawUnderView();
    // Gives the cells of rect (global coordinates) that lie behind `front` and are
    // not covered by views in front of it the shadow attribute, within this view.
    void darkenBehind(const TView* front, const TRect& rect);

private:
    void writeCells(int x, int y, int w, const TScreenCell* cells);
    static TCommandSet curCommandSet;

    // The view's bounds and its owner's size before a run of size changes, and what
    // the last change of them left.
    struct ResizeMemory {
        TRect from;
        TPoint ownerFrom;
        TRect placed;
        TPoint ownerPlaced;
        bool valid = false;
    };
    ResizeMemory resizeMemory;
};

// Sends a synchronous event to receiver; returns infoPtr of the event when some view
// handled (cleared) it, else null.
void* message(TView* receiver, std::uint16_t what, std::uint16_t command, void* infoPtr);
