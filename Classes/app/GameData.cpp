/*
 * Defines the mutable globals that the menus, the run and the leaderboard share, together with the
 * table of made-up player names, and can put those globals back to their starting values. The
 * start menu fills in the mode and speeds and a run then reads them, so the zeros here stand until
 * a mode is chosen. resetGameProcessState repeats the initial values by hand; the two sets must
 * agree, and a new global needs an entry in both. The variables are initialized from constants, so
 * they are ready before any dynamic initializer in the program runs.
 */
#include "GameData.h"

#include "LifeCD.h"
#include "VXGameSave.h"
#include "VXGameSound.h"

// Holds a RunMode as a plain int, and 0 is kModeNormal, so the starting value is a valid mode and
// not a marker for "none chosen". This variable alone cannot tell whether a mode was picked.
int g_nCurMode = 0;
// Comes from the kModeTable row of the chosen mode: 450 for normal and bounty, 600 for fast. A
// speed of 0 in that table means leave the value alone, so choosing the fourth mode after the fast
// one keeps 600 here.
int BASE_SPEED = 0;
// Comes from the same row as BASE_SPEED: 10000 for normal and bounty, 15000 for fast. Change the
// two as a pair, or a run gets the flight speed of one mode with the scroll speed of another.
int SUPER_SPEED = 0;
// Cleared by resetGameProcessState and also by HelloWorld::init, so it covers the time since the
// loading scene was last built, not the whole life of the process.
bool startMenuShown = false;
// Unlike startMenuShown, this is left alone by HelloWorld::init, so passing through the loading
// scene again in the same process does not clear it.
bool savingOffNoticeShown = false;

// Works by assigning the globals and destroying singletons, not by writing stored values, so saved
// progress outlives it. The hearts end at their defaults, not at what was saved; readGameData,
// which applicationDidFinishLaunching calls at launch, is what brings the saved ones back. A
// second call in a row assigns the same values again.
void resetGameProcessState() {
    // The timer goes first: it must leave the scheduler before anything it reads is reset.
    LifeCD::destroyInstance();
    // LIFE and LIFE_RECOVER_START describe one state and are reset as a pair: five hearts, nothing
    // recovering. An old stamp left beside the new count would describe a recovery from before the
    // reset.
    LIFE = 5;
    LIFE_RECOVER_START = 0;
    // Drops the store object held in memory, not the settings behind it. A value saved earlier is
    // still there for the next store object to read.
    VXGameSave::purgeGameSave();
    // Only the singleton goes; HelloWorld::init asks for it again through sharedEngine before it
    // preloads the sounds and plays the menu music.
    VXGameSound::destroyInstance();
    g_nCurMode = 0;
    // The speeds need explicit zeros, because no row of kModeTable sets them back: its 0 entries
    // mean no change. Without these two lines the 600 and 15000 of a fast run, for example, would
    // survive the reset.
    BASE_SPEED = 0;
    SUPER_SPEED = 0;
    startMenuShown = false;
    savingOffNoticeShown = false;
    // Leaderboard scores live only in memory: a new process starts with none.
    for (int& score : rankScores) {
        // The loop variable is a reference, so this clears the array itself; a plain int would
        // clear a copy. All kRankEntryCount entries are covered, 0 to 18 for made-up players and
        // 19 for the player's best.
        score = 0;
    }
    // A pending request to regenerate the board is dropped along with the scores. Left true, it
    // would carry over from before the reset into the next creation of the board.
    g_nRankTag = false;
}

// Builds the path from a bare armature name, so "pet1" becomes "armature/pet1.ExportJson". The
// name must be a non-null, null-terminated string without folder or extension, like the entries of
// kHeroArmatureNames and kPetArmatureNames; whether the file exists is not checked. The result
// owns its text, so it stays valid after the name is gone.
std::string armatureFile(const char* name) {
    return std::string("armature/") + name + ".ExportJson";
}

// ---- menus: made-up players, leaderboard scores ---------------------------------------------
int rankScores[kRankEntryCount] = {};
// Starts false although all of rankScores is 0 then, so the flag does not say whether the board
// has been generated; it only carries a request to do it again.
bool g_nRankTag = false;

// clang-format off
const char* const kMadeUpNames[kMadeUpNameCount] = {
    "r1128", "qa04801788", "u5124648", "d1700739564", "dx094", "q9927", "pz666244", "uf580463072",
    "w927", "h85560", "qn8219726828", "a8194428200", "o12414040", "k076506", "l981942322",
    "g99576225", "i14662", "gd3118433", "js913583", "jb7009", "iy637", "y615451", "t41940", "d843",
    "n1418", "v487227385", "l1435912203", "h0375252", "m1565144", "k480807007", "n340",
    "ez312624142", "a71082149", "h8633535", "h8097104", "aq2793282", "dk6008", "th1303",
    "vx264270531", "zs0628667233", "cy992284", "t4037", "ec50211", "kb882854", "hv95564",
    "s130002", "aq1232550", "rr2494379075", "jz6509", "t4877954984", "gi76997821", "q181993701",
    "v636872", "gg89467732", "ig739", "cu6529154781", "lh06396110", "to360743", "cy0812", "u641",
    "zs458", "jp675255467", "q0968865", "r41525", "t962", "m41343595", "iu7735903748",
    "e825020447", "c2739", "b41534950", "tk997617", "cg1396", "bu8975015592", "te3916558638",
    "w382535607", "y018593", "cz76863453", "c392298432", "i960", "ka537496", "vd304", "by179",
    "y167", "f160", "bx6122733", "fh2769343", "f5500", "x41779", "w3645753", "qo60051",
    "tz0467046", "gw081", "ac1929328", "oy6172", "d5489502", "ip14099312", "t7247982642", "w268",
    "d532", "jc17860", "石林俊", "郭旭", "余红", "夏文雪", "沈娟", "崔雨", "马倩轩", "郑斌", "林秀", "贺文翔", "任磊建",
    "韦志敏", "杜然玉", "罗亮", "熊涛秀", "丁海", "杨霞", "薛玉霞", "邹波", "向玲", "覃子", "雷强海", "卢云敏", "石静", "龚丽", "侯海",
    "廖刚", "武平博", "姜磊", "许宇涛", "郭鹏", "朱帆凯", "黎鑫萍", "段静", "田志", "闫俊勇", "刘兰静", "龙飞", "林龙", "袁超",
    "叶洋峰", "龚兰", "彭超志", "郑博", "薛伟", "彭涵", "龙婷", "白萍", "谢秀", "邵文勇", "张松", "任杰翔", "罗辉", "夏玉", "姚佳龙",
    "谢帅", "宋晨", "陆刚", "林军娟", "郭磊", "许海", "万博", "陶倩", "万平杰", "刘斌", "曹宁", "吴霞", "秦琳娜", "徐倩", "韦龙",
    "莫志然", "何颖敏", "任涵浩", "谢丽", "丁宇彬", "邹玉", "黄欣", "毛英", "彭磊翔", "许旭", "段军兰", "熊林", "苏思涵", "陈婷帆",
    "丁明云", "龙丽", "冯然", "武磊琳", "侯丽", "许然", "郝龙", "陆旭", "彭娟", "郝雨", "杜静", "陶雨", "朱翔", "石彬", "罗玉",
    "方彬", "Voguduro", "Obedusoco", "Utuhi", "Guniho", "Avolodita", "Arer", "Medifupo", "Noko",
    "Zoju", "Iwez", "Owiwan", "Omabigav", "Wiseku", "Puzat", "Ocisac", "Wawu", "Iwed", "Uvekewa",
    "Ivemicuku", "Zuza", "Pazat", "Ijonig", "Ohole", "Bimaj", "Ukazasofo", "Udazes", "Tahupel",
    "Jugoc", "Ojebuniwi", "Nuwewo", "Edicanec", "Usocewi", "Hiwehip", "Udace", "Fuzi", "Vezo",
    "Agob", "Mope", "Kebu", "Irofabaf", "Ociz", "Ogag", "Tilo", "Tagu", "Usolok", "Fusapima",
    "Hamusoso", "Unos", "Erifib", "Icagihov", "Fodek", "Idotav", "Awimapab", "Aluzabi", "Adowini",
    "Evotunud", "Emeki", "Uzemi", "Umume", "Ehamu", "Tiwo", "Ogugipoc", "Adinukana", "Ikezo",
    "Dehehe", "Ticibelu", "Buhoze", "Ducodot", "Varuv", "Ulohuh", "Asaki", "Ageniciw", "Donin",
    "Evidolo", "Igujitura", "Rufali", "Azec", "Dovareti", "Unumom", "Zobe", "Zece", "Fefuti",
    "Repapiju", "Ecet", "Umos", "Puje", "Egitunop", "Vapafecoj", "Enucica", "Elaliri", "Zejevefad",
    "Ofezi", "Ajarak", "Usipiho", "Wuzisu", "Lifesore", "Uwarokube", "Epihub", "Ohageg", "Abuti",
    "Ojubug", "Idowaw", "Irudewidi", "Nuhuru", "Otehusafe", "Sejukit", "Enuruh", "Uzavovisi",
    "Bizo", "Adiwoda", "Ogatadef", "Ocuve", "Oducu", "Wojara", "Gaso", "Amoke", "Penic", "Patah",
    "Gogibajo", "Kakasi", "Hamu", "Ufajeho", "Coboh", "Vomucobu", "Beteg", "Ujamituke", "Hibedam",
    "Iculiget", "Oluvenak", "Fima", "Tigut", "Avuba", "Rifekalob", "Bovefa", "Ojivoz", "Ukaj",
    "Danuhik", "Dafen", "Iduja", "Salezusij", "Luwo", "Ijotojeh", "Ubodeco", "Agakeja", "Hoke",
    "Ejiwisulo", "Tolagu", "Agudahemi", "Utugu", "Uled", "Agofurudo", "Kunozociw", "Hekugoguf",
    "Hosa", "Pihubes", "Fimaw", "Decovu", "Inanogov", "Elofob", "Kulif", "Pato", "Agufabuho",
    "Puticij", "Olofabeni", "Derukocu", "Ibife", "Lofiwa", "Kuzefol", "Aloluza", "Usabo", "Wahod",
    "Ocusi", "Ezeti", "Ulamacuh", "Necocero", "Ahice", "Kacaj", "Idaf", "Ojehat", "Elocobehi",
    "Fuwuhutav", "Esarije", "Kunuwad", "Sokafa", "Libe", "Tulidigu", "Ehufa", "Natac", "Ukip",
    "Jivotal", "Elerebacu", "Gazowomo", "Foru", "Meri", "Ocelaf", "Geduwe", "Govudico", "Vusufev",
    "Pohibo", "Sorifabig", "Bucipa", "Pibo", "Kewokiwoj", "Sigovejuw", "Luso", "Omuguli", "Orirag",
    "Zelori", "Hovovi", "Eviwacon", "Umidihol", "Cimavo", "Owefa", "Ituvafo", "Ezacig", "Meju",
    "Ahif", "Wukoca", "Idofatodi", "Nole", "Utateri", "Doril", "Liku", "Adok", "Ufona", "Onawu",
    "Dabetaj", "Lutase", "Ececewig", "Pamabeb", "Opecero", "Odaku", "Lesob", "Mozepozen",
    "Mozovaguv", "Nagetifub", "Tahom", "Rizanuce", "Usekedisi", "Uzihiti", "Uruna", "Openucu",
    "Osizudib", "Awola", "Uroka", "Ebuli", "Hawi", "Awezosamu", "Uruto", "Ilonakow", "Odupohij",
    "Evetoce", "Locakog", "Nakuros", "Zepehuwan", "Emes", "Eligumok", "Izapum", "Gutufusu", "Navi",
    "Avunedu", "Umoregib", "Turaf", "Isebujej", "Ovesadeje", "Gila", "Elekifako", "Enunic",
    "Iwuwo", "Cumapohip", "Ejobijo", "Fawe", "Tumosifu", "Alumofa", "Vafir", "Isuv", "Ajezagebu",
    "Zifovusim", "Gebamib", "Dekijo", "Bavuto", "Vubakigoz", "Nufuga", "Pofeg", "Urelinid",
    "Ezigunev", "Lotu", "Cavu", "Hujuge", "Watiw", "Favutoba", "Acefinak", "Itogopu", "Hihin",
    "Zoneb", "Hubuceti", "Ezazuzil", "Obimuja", "Sesibe", "Ozaliw", "Esomen", "Tanutafod", "Utuv",
    "Moja", "Mires", "Igecadir", "Famovedu", "Efutesu", "Umizes", "Omufezo", "Azunibasi", "Okiwep",
    "Wotut", "Nuwibiwa", "Dejamasit", "Vehimoto", "Jifijevu", "Dobira", "Hemake", "Ojuh", "Etez",
    "Orojehavi", "Mikocus", "Vegemeta", "Eronol", "Caro", "Cawal", "Ripugado", "Uzocurak",
    "Ojodete", "Odifamase", "Esef", "Jezo", "Ahoper", "Poboci", "Imorokeke", "Sizaju", "Idaku",
    "Ovowunufi", "Atip", "Rifi", "Uberit", "Jawo", "Uwolutu", "Dedage", "Ajama", "Kocep", "Azika",
    "Onelife", "Kifitu", "Hucam", "Beden", "Arebeh", "Fapu", "Tezafa", "Evuzicugu", "Gezuk",
    "Paca", "Acuguv", "Rodihovu", "Osodim", "Zakeseh", "Nadatov", "Azom", "Pijon", "Unocesi",
    "Lezi", "Osogavod", "Epecewemo", "Ilaveloh", "Jobowew", "Amuficow", "Vahoga", "Puki", "Wiga",
    "Jihenahis", "Pecumosep", "Apifubuju", "Osabora", "Benav", "Eter", "Huwuvu", "Owoteho",
    "Obava", "Unidak", "Veceh", "Zobacuw", "Nabafe", "Irekudati", "Jebowo", "Lilef", "Obaduv",
    "Uwosaburu", "Cetosedel", "Asahililo", "Epucov", "Okic", "Apus", "Ilekisoz", "Ocus", "Ihec",
    "Ifuhu", "Devutosis", "Ehirov", "Odup", "Aduwum", "Lopik", "Ebevozif", "Fuboji", "Awozugovu",
    "Iwutajofo", "Ilodoga", "Ajilobo", "Davonocek", "Akeli", "Wizafado", "Imerotuge", "Urum",
    "Aval", "Wifu", "Ijocereku", "Uwavod", "Ahutagih", "Fopifajek", "Lunin", "Desepip", "Vigu",
    "Vukic", "Aroj", "Izohok", "Tihepe", "Hehawusu", "Ikofopu", "Arawijeno", "Rotewukif",
    "Uvoluvew", "Ekuri", "Casekede", "Besu", "Mulosaw", "Ekino", "Usegemumu", "Olodugo", "Rofe",
    "Umenuv", "Zigin", "Gidem", "Ekuladu", "Vofavuri", "Udesiwes", "Camamoti", "Gewe", "Owunevudo",
    "Ebukev", "Semalovu", "Ajud", "Osin", "Imejuvajo", "Maguhu", "Timubi", "Icimis", "Ogocodab",
    "Uvifofur", "Wekowuve", "Sutugetet", "Kewisuru", "Ropu", "Anuwi", "Ohuni", "Iwelaripi",
    "Agelecot", "Gotakep", "Esuw", "Oharitifi", "Orimik", "Pihaloju", "Pazu", "Sukova", "Muwivig",
    "Sodu", "Vuvi", "Mikam", "Odibu", "Umora", "Cedozu", "Avet", "Kofi", "Ehel", "Awubedimu",
    "Olot", "Ocowum", "Kiveged", "Ivadovava", "Dube", "Vegam", "Ubefonusa", "Danacev", "Repa",
    "Tivoguba", "Nazecigop", "Figotel", "Wicefuga", "Dapez", "Disaluk", "Bahofe", "Cuzupoh",
    "Olisulog", "Sawi", "Mekeca", "Lawofot", "Ifijepewu", "Wagisonu", "Cacu", "Pinokihu", "Davolo",
    "Evemib", "Anaj", "Uzazel", "Capabo", "Satez", "Ivetisegu", "Pesudosuz", "Vukigo", "Liwu",
    "Odewohuto", "Anozo", "Esakuhada", "Ecahe", "Ihusiba", "Ufek", "Eviguz", "Akabel", "Galiwekez",
    "Ilosog", "Vehizemu", "Umarufit", "Wedete", "Dubuhi", "Tagobo", "Jogawiz", "Erogefabu",
    "Uzazizu", "Cekucaje", "Avafubi", "Isacufibi", "Ruhakahov", "Dokuwovam", "Owivodi", "Fuhetim",
    "Opane", "Pamuwam", "Tafurireb", "Repona", "Ivedesif", "Fepu", "Cizuteti", "Ifas", "Oginiseho",
    "Urigomafe", "Evezovib", "Olewov", "Goribesip", "Vifisitew", "Givezulav", "Gosinesew", "Male",
    "Mivosa", "Cojila", "Apacojuho", "Goluriwu", "Keza", "Usaku", "Awitiz", "Degucaluj",
    "Arutunew", "Sebozeg", "Zosadeg", "Ilujamuzu", "Tepad", "Gamevojem", "Rurac", "Cubope",
    "Pisicana", "Ravide", "Sesob", "Ezuke", "Jidapoz", "Ikolagad", "Ivajegur", "Arinanu", "Luhije",
    "Imosa", "Wasuca", "Zijama", "Kefecewe", "Ziti", "Ehejofeg", "Bikel", "Gopize", "Agef",
    "Ogijuhuli", "Urisaco", "Bafiz", "Cazic", "Hejevas", "Itisopa", "Bokefuve", "Idopanele",
    "Kopovidom", "Rakicuf", "Lipi", "Iridega", "Etijos", "Eledaz", "Iravawut", "Bimo", "Emaw",
    "Avedam", "Ipuj", "Vamuwid", "Lomeliho", "Vebet", "Relew", "Sepatawas", "Kibur", "Ilit",
    "Uwig", "Sevih", "Pitizupa", "Cosujani", "Hulibukoc", "Uwefir", "Uhefur", "Idejajopu", "Fica",
    "Oseput", "Ocapope", "Idah", "Imuguge", "Posalegu", "Awumodiba", "Vuregasu", "Jesanewen",
    "Ewakofaj", "Milu", "Ocejepac", "Ozumazul", "Puri", "Ejuga", "Cuhuk", "Ilopi", "Vagude",
    "Upolaromo", "Ucow", "Jajorad", "Izugehofi", "Kocadar", "Kivos", "Retopahuz", "Cozu",
    "Luhamupe", "Urujukihi", "Kedarej", "Ulipi", "Imurov", "Avubiwi", "Hapu", "Ihitipi", "Acaki",
    "Ital", "Tumaz", "Ugewolo", "Niwigecoh", "Capij", "Ifitemed", "Ecewo", "Gacimovo", "Ijif",
    "Jaluli", "Kusub", "Edenido", "Utuvule", "Sowiz", "Egisa", "Bujo", "Agagibad", "Ekotif",
    "Upone", "Ezegola", "Ikonajama", "Epup", "Uhej", "Ohijeriku", "Lelimam", "Foruhog",
    "Iforinihe", "Jemunafol", "Nafe", "Utazelufo", "Ezas", "Amezolup", "Hojus", "Tudemeju", "Tuji",
    "Isot", "Ominoz", "Okahogi", "Irac", "Atuliwu", "Sogo", "Ojawon", "Erituv", "Novugeh",
    "Pageciga", "Sajuzi", "Ujemuz", "Dadu", "Ojaduwuco", "Izif", "Onafemu", "Wuma", "Rola",
    "Wicuremor", "Huhacopa", "Osijo", "Arupogato", "Niwi", "Igutatupi", "Iladi", "Mucu", "Gojiwu",
    "Puzowi", "Taleve", "Ninug", "Wagu", "Ugakoto", "Idoguzus", "Wodev", "Kadis", "Sirupelub",
    "Udesakow", "Aneruk", "Visuv", "Lohodadi", "Nuluw", "Wucus", "Anuzon", "Onimufed", "Ukivag",
    "Midugo", "Ulase", "Rokogiged", "Amiba", "Ohaluk", "Riviteniv", "Cugajeko", "Isowaku", "Luzu",
    "Fafo", "Esikel", "Tevibosu", "Hetofituz", "Jewanuf", "Sofubejem", "Hosojijap", "Azasug",
    "Wujin", "Etop", "Upidu", "Gulit", "Udenanu", "Hule", "Udonaw", "Piben", "Vupulij",
    "Utonekulo", "Visekawuz", "Zavalu", "Hocecos", "Hogupi", "Felus", "Alorirabo", "Arogul",
    "Zugasa", "Ofuv", "Opiwiropi", "Zeca", "Nofibesal", "Nekomite", "Wehafogeb", "Vetuw",
    "Ulahogimu", "Uvubopeca", "Senu", "Usajo", "Ahatifi", "Vijumolu", "Inoz", "Dokirov", "Wiwobu",
};
// clang-format on
