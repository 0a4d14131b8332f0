// The screen around a list drawn over the entry screen: rows `top_row`-24, the scroll region
// and the function-key guide are put back as they were, however the list ends.
#pragma once

#include "console/console.h"
#include "console/screen.h"
#include "entry/entry_screen.h"

namespace tarnik {

class ListScope {
public:
    explicit ListScope(int top_row) : saved_(1, top_row, 80, 24), region_(console().region) {}
    ~ListScope() {
        saved_.restore();
        console().region = region_;
        show_entry_key_labels();
    }
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;

private:
    SavedArea saved_;
    ScrollRegion region_;
};

}  // namespace tarnik
