#include "platform/lock/lock.h"
namespace platform::lock {
bool Acquire() { return false; }
void Release() {}
Guard::Guard() : held_(Acquire()) {}
Guard::~Guard() { if (held_) Release(); }
bool Guard::held() const { return held_; }
}
