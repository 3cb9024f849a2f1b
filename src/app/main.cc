/*
 * Hands the process arguments to runProgram and returns its exit status.
 */
#include "app/driver.h"

int main(int argc, char** argv) {
  return linktrail::runProgram(argc, argv);
}
