// Loftmere: the course viewer inside every package.

#include "stub/viewer/loftmere_program.h"

int main(int argc, char** argv)
{
    return RunLoftmereProgram(argc, argv);
}
