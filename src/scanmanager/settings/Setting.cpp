#include "scanmanager/settings/Setting.h"

namespace oxel {

void StripedSharedMutex::lock() {
    for (Stripe& stripe : m_stripes) {
        stripe.mutex.lock();
    }
}

void StripedSharedMutex::unlock() {
    for (Stripe& stripe : m_stripes) {
        stripe.mutex.unlock();
    }
}

}  // namespace oxel
