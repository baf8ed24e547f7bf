/*
 * Resets a parameter set by assigning a value-initialised TParams.
 */
#include "Protocol.Params.h"

void InitParams(TParams& AParams) {
    AParams = TParams{};
}
