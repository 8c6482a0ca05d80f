#pragma once
// Making fresh memory present before it is written: one system call for a whole buffer instead of a
// page fault per 4 KiB. A fault is dear where the hypervisor keeps the guest's page tables (12 µs
// measured on the machines this is built on, against 1 µs a page this way), and a build of the index
// writes a few hundred megabytes of fresh memory.

#include <cstddef>
#include <string>
#include <vector>

namespace corvid {

// The pages wholly inside [data, data + bytes) made present and writable, where the kernel can (Linux
// 5.14 on); otherwise nothing happens and the first writes fault them in as usual.
void PrefaultForWrite(void* data, std::size_t bytes);

// The room a container has reserved, made present.
template <class T>
void PrefaultCapacity(std::vector<T>& v) {
    PrefaultForWrite(v.data(), v.capacity() * sizeof(T));
}
inline void PrefaultCapacity(std::string& s) {
    PrefaultForWrite(s.data(), s.capacity());
}

}  // namespace corvid
