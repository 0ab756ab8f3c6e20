#include "GameData.h"

#include "LifeCD.h"
#include "VXGameSave.h"
#include "VXGameSound.h"

int g_nCurMode = 0;
int BASE_SPEED = 0;
int SUPER_SPEED = 0;
bool startMenuShown = false;

void resetGameProcessState() {
    // The timer goes first: it must leave the scheduler before anything it reads is reset.
    LifeCD::destroyInstance();
    LIFE = 5;
    LIFE_RECOVER_START = 0;
    VXGameSave::purgeGameSave();
    VXGameSound::destroyInstance();
    g_nCurMode = 0;
    BASE_SPEED = 0;
    SUPER_SPEED = 0;
    startMenuShown = false;
}
