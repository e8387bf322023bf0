// Marking channels for the selected-channel export. The graphing program
// takes at most 16 channels of a file, so a single click never marks a 17th;
// set-all is not bound by that, and the export refuses more than 16.
#pragma once

#include "Messages.h"

#include <optional>
#include <vector>

namespace quillon {

inline constexpr int kMaxSelectedChannels = 16;

// "●" (U+25CF), the mark in the channel grid's last column.
inline constexpr const char* kSelectionMark = "●";

class ChannelSelection {
public:
    // A new data file: every mark cleared, room for `channelCount` rows.
    void Reset(int channelCount);

    // A click on row `index` (0-based data column). Unmarks a marked row;
    // marks an unmarked one unless exactly 16 are marked. Returns the
    // message to show, if any; a message means nothing changed.
    std::optional<Message> Toggle(int index);
    void SetAll();
    void ClearAll();

    // Gives every row from `from` to `to` (either order, clipped to the
    // table) the state `mark`, as a Shift+click or a drag over rows does. A
    // range that would mark more than 16 is refused whole: nothing changes
    // and the message is returned.
    std::optional<Message> SetRange(int from, int to, bool mark);
    // Puts back marks taken from Marks() (the marks before a drag began); a
    // list of another length changes nothing.
    void Restore(const std::vector<bool>& marks);

    bool IsMarked(int index) const;
    int SelectedCount() const { return selectedCount_; }
    int ChannelCount() const { return static_cast<int>(marks_.size()); }
    const std::vector<bool>& Marks() const { return marks_; }

private:
    std::vector<bool> marks_;
    int selectedCount_ = 0;
};

// The checks of the save-selection command before it asks for a name: no
// channel marked, or more than 16.
std::optional<Message> CheckSelectionForExport(int selectedCount);

} // namespace quillon
