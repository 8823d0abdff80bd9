// Colour palettes: a view's palette maps its colour indices (1-based) to indices of
// its owner's palette, up to the application's palette, which holds attributes.
#pragma once

#include <cstdint>
#include <string>

class TPalette {
public:
    TPalette() = default;
    // Entries as a string of bytes; entry i (1-based) is data[i-1].
    TPalette(const char* entries, std::size_t length) : data(entries, length) {}
    explicit TPalette(std::string entries) : data(std::move(entries)) {}

    std::size_t size() const { return data.size(); }
    // Entry 1..size(); 0 for an index outside the palette.
    std::uint8_t operator[](std::size_t index) const {
        return index >= 1 && index <= data.size() ? static_cast<std::uint8_t>(data[index - 1]) : 0;
    }
    void set(std::size_t index, std::uint8_t value) {
        if (index >= 1 && index <= data.size()) {
            data[index - 1] = static_cast<char>(value);
        }
    }

private:
    std::string data;
};

// A palette literal: the bytes of a string literal without its terminator.
#define TV_PALETTE(literal) TPalette(literal, sizeof(literal) - 1)
