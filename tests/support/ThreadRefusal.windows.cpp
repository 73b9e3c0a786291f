#include "support/ThreadRefusal.h"

namespace oxel::test {

// Windows cannot refuse the threads of one thread alone, so nothing is changed.
struct ThreadRefusal::Change {};

ThreadRefusal::ThreadRefusal() : m_change(std::make_unique<Change>()) {}

ThreadRefusal::~ThreadRefusal() = default;

ThreadRefusal::operator bool() const {
    return false;
}

const char* ThreadRefusal::WhatItNeeds() {
    return "Windows cannot refuse the threads that one thread starts; the Linux host can.";
}

}  // namespace oxel::test
