// TGroup: a view that owns and routes events to a list of subviews.
//
// Subviews are kept back to front: the first inserted lies at the back, insert puts
// a view in front of all others. Tab order is insertion order.
#pragma once

#include <vector>

#include "view.h"

class TGroup : public TView {
public:
    explicit TGroup(const TRect& bounds);
    ~TGroup() override;

    void insert(TView* p);
    // Inserts p directly behind target (at the front when target is null).
    void insertBefore(TView* p, TView* target);
    void remove(TView* p);
    // Moves p directly in front of target (to the back when target is null).
    void moveInFrontOf(TView* p, TView* target);

    TView* first() const;  // the front-most subview
    TView* last() const;   // the back-most subview
    const std::vector<TView*>& subviews() const { return views; }
    int indexOf(const TView* p) const;
    bool holds(const TView* p) const { return indexOf(p) >= 0; }

    // Calls action for every subview, front to back.
    void forEach(void (*action)(TView*, void*), void* args);
    TView* firstThat(bool (*test)(TView*, void*), void* args);
    TView* firstMatch(std::uint16_t aState, std::uint16_t aOptions);

    // Tab order: forwards false moves to the next view in insertion order.
    void selectNext(bool forwards);
    void setCurrent(TView* p, selectMode mode);
    void resetCurrent();
    void focusNext(bool forwards) { selectNext(forwards); }

    void draw() override;
    void redraw() { drawView(); }
    void handleEvent(TEvent& event) override;
    void changeBounds(const TRect& bounds) override;
    void setState(std::uint16_t aState, bool enable) override;
    std::uint16_t getHelpCtx() override;
    bool valid(std::uint16_t command) override;

    std::uint16_t execView(TView* p);
    std::uint16_t execute() override;
    void endModal(std::uint16_t command) override;
    virtual void eventError(TEvent& event);

    std::size_t dataSize() override;
    void getData(void* rec) override;
    void setData(void* rec) override;

    void lock() {}
    void unlock() {}
    void shutDown() override;

    TView* current = nullptr;
    phaseType phase = phFocused;
    std::uint16_t endState = 0;

private:
    void doHandleEvent(TView* p, TEvent& event);
    void drawShadow(TView* p);
    void drawFramedBorder(TView* p);
    std::vector<TView*> views;
};
