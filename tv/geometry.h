// Points and rectangles in screen cells.
#pragma once

#include <algorithm>

// A position or an extent, depending on use: subtracting two corners gives a size, as in b - a of
// a rectangle.
struct TPoint {
    int x = 0;
    int y = 0;

    TPoint& operator+=(const TPoint& o) { x += o.x; y += o.y; return *this; }
    TPoint& operator-=(const TPoint& o) { x -= o.x; y -= o.y; return *this; }
    // The left operand is taken by value, so the compound operator changes a copy and the caller's
    // point stays as it was.
    friend TPoint operator+(TPoint a, const TPoint& b) { return a += b; }
    friend TPoint operator-(TPoint a, const TPoint& b) { return a -= b; }
    friend bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const TPoint& a, const TPoint& b) { return !(a == b); }
};

// A half-open rectangle: a is the upper left corner, b lies one past the lower right.
struct TRect {
    TPoint a;
    TPoint b;

    TRect() = default;
    TRect(int ax, int ay, int bx, int by) : a{ax, ay}, b{bx, by} {}
    TRect(TPoint p1, TPoint p2) : a(p1), b(p2) {}

    TRect& move(int dx, int dy) { a.x += dx; a.y += dy; b.x += dx; b.y += dy; return *this; }
    // Moves every edge outward, so the width changes by 2 * dx; negative values shrink and can
    // turn the rectangle inside out.
    TRect& grow(int dx, int dy) { a.x -= dx; a.y -= dy; b.x += dx; b.y += dy; return *this; }
    // Keeps the common part; an empty result collapses to a point.
    TRect& intersect(const TRect& r) {
        a.x = std::max(a.x, r.a.x); a.y = std::max(a.y, r.a.y);
        b.x = std::min(b.x, r.b.x); b.y = std::min(b.y, r.b.y);
        // (0,0,4,4) with (6,1,9,3) gives a = (6,1) and b = (4,3); b is then set to (6,1), so width
        // and height are 0, not negative.
        if (empty()) { b = a; }
        return *this;
    }
    TRect& Union(const TRect& r) {
        // Plain minimum and maximum, with no special case for empty rectangles: (5,5,8,8) joined
        // with (0,0,0,0) becomes (0,0,8,8).
        a.x = std::min(a.x, r.a.x); a.y = std::min(a.y, r.a.y);
        b.x = std::max(b.x, r.b.x); b.y = std::max(b.y, r.b.y);
        return *this;
    }
    bool contains(const TPoint& p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
    bool empty() const { return a.x >= b.x || a.y >= b.y; }
    int width() const { return b.x - a.x; }
    int height() const { return b.y - a.y; }
    friend bool operator==(const TRect& r, const TRect& s) { return r.a == s.a && r.b == s.b; }
    friend bool operator!=(const TRect& r, const TRect& s) { return !(r == s); }
};
