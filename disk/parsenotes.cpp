/*
 * Caps a run of warnings: ten calls of Add give eight notes and "and 2 more warnings".
 */
#include "disk/parsenotes.h"

void TParseNotes::Add(const std::string& note) {
    if (notes_.size() < kept) {
        notes_.push_back(note);
    } else {
        ++dropped_;
    }
}

std::vector<std::string> TParseNotes::Take() {
    std::vector<std::string> out = std::move(notes_);
    if (dropped_ != 0) out.push_back("and " + std::to_string(dropped_) + " more warning" + (dropped_ == 1 ? "" : "s"));
    // Moving leaves notes_ in an unspecified state, so it is emptied before reuse.
    notes_.clear();
    dropped_ = 0;
    return out;
}
