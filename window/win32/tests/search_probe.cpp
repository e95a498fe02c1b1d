// A DLL that lies beside the Win32 backend's test program, where a search
// limited to the system folder must not find it.
extern "C" __declspec(dllexport) int brivanaSearchProbe() {
    return 1;
}
