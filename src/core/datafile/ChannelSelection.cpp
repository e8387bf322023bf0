/*
 * Keeps one mark per channel plus a running count of the marks, so limit checks need no recount.
 * Reset fixes the number of rows, which the other methods keep, and each change to the marks
 * updates the count in the same call. A refusal comes back as a message with the marks untouched,
 * while an empty result means done or ignored.
 */
#include "ChannelSelection.h"

#include <algorithm>

namespace quillon {

void ChannelSelection::Reset(int channelCount)
{
    marks_.assign(channelCount > 0 ? static_cast<std::size_t>(channelCount) : 0, false);
    selectedCount_ = 0;
}

std::optional<Message> ChannelSelection::Toggle(int index)
{
    if (marks_.empty())
        return messages::NoFileData();
    if (index < 0 || index >= ChannelCount())
        return std::nullopt; // not a data row: nothing to toggle
    const auto slot = static_cast<std::size_t>(index);
    if (marks_[slot]) {
        marks_[slot] = false;
        --selectedCount_;
        return std::nullopt;
    }
    // Equality, not "16 or more": after set-all on a larger file the user may
    // still mark a row that was unmarked again.
    if (selectedCount_ == kMaxSelectedChannels)
        return messages::SelectionLimit();
    marks_[slot] = true;
    ++selectedCount_;
    return std::nullopt;
}

void ChannelSelection::SetAll()
{
    // No limit applies here, so the count can exceed what CheckSelectionForExport accepts.
    marks_.assign(marks_.size(), true);
    selectedCount_ = ChannelCount();
}

void ChannelSelection::ClearAll()
{
    marks_.assign(marks_.size(), false);
    selectedCount_ = 0;
}

std::optional<Message> ChannelSelection::SetRange(int from, int to, bool mark)
{
    // The ends may come in either order and are clamped: 7 and -2 give rows 0 to 7. With no rows,
    // last is -1 and both loops are skipped.
    const int first = std::max(0, std::min(from, to));
    const int last = std::min(ChannelCount() - 1, std::max(from, to));
    // Only rows that differ count: marking rows 2 to 5 with row 3 already marked adds 3, not 4.
    int changing = 0;
    for (int row = first; row <= last; ++row)
        changing += marks_[static_cast<std::size_t>(row)] != mark ? 1 : 0;
    if (mark && selectedCount_ + changing > kMaxSelectedChannels)
        return messages::SelectionLimit();
    for (int row = first; row <= last; ++row)
        marks_[static_cast<std::size_t>(row)] = mark;
    selectedCount_ += mark ? changing : -changing;
    return std::nullopt;
}

void ChannelSelection::Restore(const std::vector<bool>& marks)
{
    // Marks saved for a different number of channels are ignored.
    if (marks.size() != marks_.size())
        return;
    marks_ = marks;
    selectedCount_ = static_cast<int>(std::count(marks_.begin(), marks_.end(), true));
}

bool ChannelSelection::IsMarked(int index) const
{
    return index >= 0 && index < ChannelCount() && marks_[static_cast<std::size_t>(index)];
}

std::optional<Message> CheckSelectionForExport(int selectedCount)
{
    if (selectedCount <= 0)
        return messages::NoChannelSelected();
    if (selectedCount > kMaxSelectedChannels)
        return messages::TooManyChannels();
    return std::nullopt;
}

} // namespace quillon
