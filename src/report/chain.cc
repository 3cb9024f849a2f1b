#include "report/chain.h"

namespace linktrail {

void buildChain(Chain&, std::vector<link>&) {}

}  // namespace linktrail
