// Echoes its input to its output as it comes, as `cat` does, for the tests' child processes on Windows.
#include <windows.h>

int main() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(input, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        DWORD written = 0;
        if (!WriteFile(output, buffer, count, &written, nullptr) || written != count) {
            return 1;
        }
    }
    return 0;
}
