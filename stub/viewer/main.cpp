// Loftmere: the course viewer inside every package.

#include "stub/viewer/loftmere_program.h"

namespace kv {



int ProgramMain(int argc, char** argv)
{
    return RunLoftmereProgram(argc, argv);
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
