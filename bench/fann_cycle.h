// The same network trained by the float build of the FANN 2.2 library (Debian's
// libfann-dev), one batch epoch per cycle, where the build found it
// (KERNO_HAVE_FANN). Its networks carry a bias unit per layer, whose weights
// start at zero here; its batch update has no momentum term.
#pragma once

namespace kerno::bench {

bool fann_cycle_available();
void fann_cycle_set_up();
float fann_learning_cycle();

} // namespace kerno::bench
