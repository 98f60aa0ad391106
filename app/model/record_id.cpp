#include "model/record_id.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace varnel {

namespace {

constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";

#ifdef _WIN32

// Fills the buffer from the system's preferred strong generator.
void fillRandom(unsigned char* buf, size_t len) {
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buf, static_cast<ULONG>(len), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw std::runtime_error("no random source for record ids");
}

#else

// Fills the buffer from getrandom(2), which blocks only until the kernel's pool is first seeded.
void fillRandom(unsigned char* buf, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = getrandom(buf + done, len - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random source for record ids");
    }
    done += static_cast<size_t>(n);
  }
}

#endif

}  // namespace

std::string newRecordId() {
  // Bytes of 252 and above are dropped so that every character is equally likely (252 = 7 * 36).
  std::string id;
  id.reserve(10);
  unsigned char buf[32];
  while (id.size() < 10) {
    fillRandom(buf, sizeof buf);
    for (unsigned char b : buf) {
      if (b >= 252) continue;
      id.push_back(kAlphabet[b % 36]);
      if (id.size() == 10) break;
    }
  }
  return id;
}

std::vector<std::string> newRecordIds(size_t count) {
  std::vector<std::string> ids(count);
  unsigned char buf[4096];
  size_t used = sizeof buf;
  for (std::string& id : ids) {
    id.reserve(10);
    while (id.size() < 10) {
      if (used == sizeof buf) {
        fillRandom(buf, sizeof buf);
        used = 0;
      }
      const unsigned char b = buf[used++];
      if (b >= 252) continue;  // as in newRecordId: every character equally likely
      id.push_back(kAlphabet[b % 36]);
    }
  }
  return ids;
}

}  // namespace varnel
