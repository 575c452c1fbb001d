#include "modsources/Observable.h"

namespace Quilvane::dsp
{
template class Observable<IGenerator>;
} // namespace Quilvane::dsp
