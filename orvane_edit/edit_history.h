#pragma once
#include <cstddef>
#include <deque>
#include <vector>

namespace orvane::edit {

// The undo history of an editor: entries oldest first, one of them current. A new entry drops
// the redo tail; past `limit` entries the oldest go. Both kinds of dropped entries are handed
// back so the editor can free what they hold (work files, pictures). Nothing here moves unless
// the call says so: an editor that fails to show a new entry simply doesn't push it.
template <class Entry> class EditHistory {
public:
    explicit EditHistory(std::size_t limit) : m_limit(limit < 1 ? 1 : limit) {}

    // Forgets everything and starts from `entry`; gives what was there.
    std::vector<Entry> start(Entry entry) {
        std::vector<Entry> dropped(m_entries.begin(), m_entries.end());
        m_entries.clear();
        m_entries.push_back(std::move(entry));
        m_index = 0;
        return dropped;
    }

    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    std::size_t limit() const { return m_limit; }
    // Position of the current entry; meaningless while empty.
    std::size_t index() const { return m_index; }
    const std::deque<Entry>& entries() const { return m_entries; }
    const Entry& current() const { return m_entries.at(m_index); }

    bool canUndo() const { return !m_entries.empty() && m_index >= 1; }
    bool canRedo() const { return !m_entries.empty() && m_index + 1 < m_entries.size(); }
    // The entry an undo or redo would make current, to show it before moving.
    const Entry& previous() const { return m_entries.at(m_index - 1); }
    const Entry& next() const { return m_entries.at(m_index + 1); }

    // Appends `entry` after the current one and makes it current.
    std::vector<Entry> push(Entry entry) {
        std::vector<Entry> dropped;
        while (m_entries.size() > m_index + 1 && !m_entries.empty()) {
            dropped.push_back(std::move(m_entries.back()));
            m_entries.pop_back();
        }
        m_entries.push_back(std::move(entry));
        m_index = m_entries.size() - 1;
        while (m_entries.size() > m_limit) {
            dropped.push_back(std::move(m_entries.front()));
            m_entries.pop_front();
            --m_index;
        }
        return dropped;
    }

    bool undo() {
        if (!canUndo())
            return false;
        --m_index;
        return true;
    }
    bool redo() {
        if (!canRedo())
            return false;
        ++m_index;
        return true;
    }

    bool contains(const Entry& entry) const {
        for (const Entry& e : m_entries)
            if (e == entry)
                return true;
        return false;
    }

private:
    std::size_t m_limit;
    std::deque<Entry> m_entries;
    std::size_t m_index = 0;
};

} // namespace orvane::edit
