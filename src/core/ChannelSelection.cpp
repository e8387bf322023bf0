#include "ChannelSelection.h"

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
    marks_.assign(marks_.size(), true);
    selectedCount_ = ChannelCount();
}

void ChannelSelection::ClearAll()
{
    marks_.assign(marks_.size(), false);
    selectedCount_ = 0;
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
