/*
 * Hands the process arguments to run_launcher and returns its status.
 */
#include "command_line.h"

int main(int argc, char** argv)
{
    return tezo_launcher::run_launcher(argc, argv);
}
