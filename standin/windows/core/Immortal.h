// Process-wide state that, like the system it stands for, is there before the program and outlasts it.
#pragma once

namespace oxel::standin {

/// The one instance of a type: made on first use and never destroyed, because static initialisers, static destructors
/// and abandoned threads all call Windows.
template <class State>
State& Immortal() {
    static State& state = *new State();
    return state;
}

}  // namespace oxel::standin
