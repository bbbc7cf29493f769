#pragma once

// Runs a clean-up when the scope ends, however it ends (exceptions included).
template <class F> struct TOnExit {
    F f;
    ~TOnExit() { f(); }
};
template <class F> TOnExit(F) -> TOnExit<F>;
