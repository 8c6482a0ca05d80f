#pragma once
// What background work leaves for the window's thread: results in order, taken in batches at each
// tick (the work never waits for the window), and progress values of which only the latest counts.

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace corvid {

template <class TItem>
class TBatchInbox {
  public:
    // Work side.
    void Push(TItem item) {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }
    void Push(std::vector<TItem>&& items) {
        std::lock_guard lock(m_mutex);
        if (m_items.empty())
            m_items = std::move(items);
        else
            m_items.insert(m_items.end(), std::make_move_iterator(items.begin()),
                           std::make_move_iterator(items.end()));
    }

    // Window side: everything left since the last Take, in the order it was pushed.
    std::vector<TItem> Take() {
        std::lock_guard lock(m_mutex);
        std::vector<TItem> taken = std::move(m_items);
        m_items.clear();
        return taken;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_items.clear();
    }

  private:
    std::mutex m_mutex;
    std::vector<TItem> m_items;
};

// A value the work sets as often as it likes and the window samples: a report per file or key would
// flood the window, the latest one shown a few times a second says the same.
template <class TValue>
class TSampledValue {
  public:
    // Work side.
    void Set(TValue value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
        m_changed = true;
    }
    // Changes the value in place under the lock (for a value that gathers, such as a list of names).
    template <class TChange>
    void Update(TChange&& change) {
        std::lock_guard lock(m_mutex);
        change(m_value);
        m_changed = true;
    }

    // Window side: the value when it was set since the last take; with `reset` the value starts over
    // from a default (a list gathered since the last take).
    std::optional<TValue> TakeChanged(bool reset = false) {
        std::lock_guard lock(m_mutex);
        if (!m_changed) return std::nullopt;
        m_changed = false;
        if (!reset) return m_value;
        return std::exchange(m_value, TValue{});
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_value = TValue{};
        m_changed = false;
    }

  private:
    std::mutex m_mutex;
    TValue m_value{};
    bool m_changed = false;
};

}  // namespace corvid
