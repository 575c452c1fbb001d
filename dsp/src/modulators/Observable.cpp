#include "modulators/Observable.h"

namespace Quilvane::dsp
{
template class Observable<IGenerator>;
} // namespace Quilvane::dsp
