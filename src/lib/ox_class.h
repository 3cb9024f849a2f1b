// Root of the support library's classes. It carries nothing; it only marks a
// class as belonging to the library.
#pragma once

namespace linktrail {

class oxClass {};

}  // namespace linktrail
