/* A library that opens but lacks the plug-in entry point. */
#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    int kp_not_an_entry_point(void)
{
    return 0;
}
