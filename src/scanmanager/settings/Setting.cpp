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

std::shared_mutex& StripedSharedMutex::ReaderStripe() {
    static std::atomic<size_t> threadsSeen{0};
    thread_local const size_t stripe = threadsSeen.fetch_add(1, std::memory_order_relaxed) % STRIPE_COUNT;
    return m_stripes[stripe].mutex;
}

}  // namespace oxel
