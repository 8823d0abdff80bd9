// Menus: items and submenus built into a menu bar, and the boxes that drop from it.
#pragma once

#include <string>
#include <vector>

#include "view.h"

struct TMenu;

struct TMenuItem {
    // A command item; keyText is shown at the item's right (may be null).
    TMenuItem(const char* aName, std::uint16_t aCommand, std::uint16_t aKeyCode,
              std::uint16_t aHelpCtx = hcNoContext, const char* keyText = nullptr, TMenuItem* aNext = nullptr);
    // An item that opens a submenu.
    TMenuItem(const char* aName, std::uint16_t aKeyCode, TMenu* aSubMenu,
              std::uint16_t aHelpCtx = hcNoContext, TMenuItem* aNext = nullptr);
    virtual ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    void append(TMenuItem* aNext);
    bool isSeparator() const { return name.empty(); }
    // Disabled by its flag or because its command is disabled.
    bool isDisabled() const;

    TMenuItem* next = nullptr;
    std::string name;
    std::uint16_t command = 0;
    bool disabled = false;
    std::uint16_t keyCode = kbNoKey;
    std::uint16_t helpCtx = hcNoContext;
    std::string param;  // key text
    TMenu* subMenu = nullptr;
};

struct TSubMenu : TMenuItem {
    TSubMenu(const char* aName, std::uint16_t aKeyCode, std::uint16_t aHelpCtx = hcNoContext);
};

struct TMenu {
    TMenu() = default;
    explicit TMenu(TMenuItem& itemList) : items(&itemList), deflt(&itemList) {}
    ~TMenu();
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    TMenuItem* items = nullptr;
    TMenuItem* deflt = nullptr;
};

// A separator line.
TMenuItem& newLine();

// Building menus: a submenu followed by items gets them as its entries; a submenu
// followed by another submenu gets it as its next sibling.
TSubMenu& operator+(TSubMenu& s, TMenuItem& i);
TSubMenu& operator+(TSubMenu& s1, TSubMenu& s2);
TMenuItem& operator+(TMenuItem& i1, TMenuItem& i2);

class TMenuView : public TView {
public:
    TMenuView(const TRect& bounds, TMenu* aMenu = nullptr, TMenuView* aParent = nullptr);

    std::uint16_t execute() override;
    std::uint16_t getHelpCtx() override;
    TPalette& getPalette() const override;
    void handleEvent(TEvent& event) override;
    // The item of this menu whose highlighted letter is ch (any case), if any.
    TMenuItem* findItem(char ch);
    // The item anywhere in the menu tree that has keyCode as its key.
    TMenuItem* hotKey(std::uint16_t keyCode);
    virtual TRect getItemRect(TMenuItem* item);

    TMenuView* parentMenu;
    TMenu* menu;
    TMenuItem* current = nullptr;

protected:
    // How a drop-down box ended, for the menu that opened it.
    enum class BoxExit { none, command, escape, left, right, mouseOutside, mouseOnParent, altLetter };
    BoxExit exitReason = BoxExit::none;
    TEvent exitEvent;
    // How the last box opened from this menu ended.
    BoxExit childExit = BoxExit::none;
    TEvent childEvent;

    TMenuItem* itemAt(TPoint global);
    void moveCurrent(int step);
    bool isBar() const;
    std::uint16_t runBar();
    std::uint16_t runBox();
    // Opens the submenu of current as a box below or beside it; returns what it chose.
    std::uint16_t openSubMenu();
    // Set before the bar runs: open the current item's box at once.
    bool openAtStart = false;
    void drawItemText(TDrawBuffer& b, int x, TMenuItem* item, bool selected, int width);
};

class TMenuBar : public TMenuView {
public:
    TMenuBar(const TRect& bounds, TSubMenu& aMenu);
    TMenuBar(const TRect& bounds, TMenu* aMenu);
    ~TMenuBar() override;
    void draw() override;
    TRect getItemRect(TMenuItem* item) override;
};

class TMenuBox : public TMenuView {
public:
    TMenuBox(const TRect& bounds, TMenu* aMenu, TMenuView* aParentMenu);
    void draw() override;
    TRect getItemRect(TMenuItem* item) override;
    // The bounds a box for aMenu takes with its upper left corner at origin.
    static TRect boundsFor(TMenu* aMenu, TPoint origin);
};
