// Stand-in for SDL's activity (android-project/app/src/main/java in SDL's tree), so that the
// host activity compiles without the SDK (scripts/check-phone-build): only what it overrides and
// calls, with SDL's signatures.
package org.libsdl.app;

public class SDLActivity {
    protected String[] getLibraries() {
        return new String[0];
    }

    protected void onCreate(android.os.Bundle savedInstanceState) {}

    protected void onDestroy() {}

    public void onBackPressed() {}

    public final void runOnUiThread(Runnable action) {
        action.run();
    }

    public void finish() {}
}
