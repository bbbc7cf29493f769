/*
 * Moves the window between idle and a single run, calling Changed once the new state is already
 * set.
 */
#include "RunController.h"

bool TRunController::Begin(TRunState state)
{
    if (state_ != TRunState::Idle || state == TRunState::Idle)
        return false;
    state_ = state;
    if (Changed)
        Changed();
    return true;
}

void TRunController::End()
{
    if (state_ == TRunState::Idle)
        return;
    state_ = TRunState::Idle;
    if (Changed)
        Changed();
}
