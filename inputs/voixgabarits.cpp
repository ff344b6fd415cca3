/*
 * Turns the learner's recorded takes into templates that live speech can be compared with.
 * ChargerPrises() walks the folder: each file goes through LirePrise(), then AjouterPrise(), which
 * cuts out the word with RognerPrise() and keeps its power spectra and the noise around it.
 * PreparerGabarits() follows once every take is in, since the room's decay and the scale of the
 * features depend on the whole set. The spectra remain the source: CompenserGabarits() derives
 * cepstra and features from them again whenever the noise changes. A take that fails is left out
 * with a French reason, and the others still load.
 */
#include "inputs/voixgabarits.h"

#include "settings/dossiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Indexed by word number: the order must keep the seven names first, then Voix::Diese (7) and
// Voix::Bemol (8). Changing an entry would orphan the takes already saved under it.
constexpr std::array<const char *, Voix::NbMots> NomsDeFichier
        = {"do", "re", "mi", "fa", "sol", "la", "si", "diese", "bemol"};
// Same order as NomsDeFichier, but with accents, hence read as UTF-8 and kept out of file names.
constexpr std::array<const char *, Voix::NbMots> NomsEnTexte
        = {"do", "ré", "mi", "fa", "sol", "la", "si", "dièse", "bémol"};

// A take longer than this is not a take: its file is not even read.
constexpr sf_count_t EchantillonsMaxParPrise = 10 * Voix::Frequence;

// The word of a take stands this far above the take's quietest moment, and this loud at least
// (about -60 dB under full scale): less is a take of silence or of a microphone left muted.
constexpr float EmergenceMin = 15.f;
constexpr float NiveauMin = -20.f;
// Frames kept before and after the word: the soft start of "fa" or "si" lies below the band.
constexpr int MargeAvant = 4;
constexpr int MargeApres = 1;
// In a room with an echo, the word ends where its sound has fallen this far under its loudest
// frame: what follows is the echo, which the live stream hears as a pause.
constexpr float ChuteFin = 20.f;
// The fastest decay that is still a room's echo, in dB a frame (60 dB in a quarter second).
constexpr double DecroissanceEchoMax = 2.4;

// Always returns false, so that a check can leave its function in one statement; a null `erreur`
// just drops the message.
bool Echec(QString *erreur, const QString &message)
{
    if (erreur)
        *erreur = message;
    return false;
}

// Run by unique_ptr for a non-null handle only, so a failed sf_open needs no special case.
struct FermerSndfile
{
    void operator()(SNDFILE *f) const { sf_close(f); }
};
using FichierSon = std::unique_ptr<SNDFILE, FermerSndfile>;

// Rebuilds the features from the unscaled cepstra, so calling it again with another scale does not
// pile one scale on the other. `cepstres` and `traits` must already hold `longueur` frames.
void CalculerTraits(GabaritVoix &g, const TraitsVoix &echelle)
{
    const int n = g.longueur;
    for (int t = 0; t < n; ++t) {
        // Neighbours beyond the ends repeat the edge frame: at t = 0, a(-2) and a(-1) are both
        // frame 0, so the deltas exist for the first and last frames too.
        const auto a = [&](int d) {
            return &g.cepstres[std::clamp(t + d, 0, n - 1)];
        };
        TraitsVoix &x = g.traits[t];
        std::copy(g.cepstres[t].begin(), g.cepstres[t].end(), x.begin());
        // The cepstra fill the first NbCepstres places and the deltas follow; both are scaled only
        // afterwards, by the same loop.
        Deltas(a(-2), a(-1), a(1), a(2), x.data() + Voix::NbCepstres);
        for (int d = 0; d < Voix::NbTraits; ++d)
            x[d] *= echelle[d];
    }
}

} // namespace

QString NomDeFichierVoix(int nom)
{
    return nom >= 0 && nom < Voix::NbMots ? QString::fromLatin1(NomsDeFichier[nom]) : QString();
}

QString TexteDuNomVoix(int nom)
{
    return nom >= 0 && nom < Voix::NbMots ? QString::fromUtf8(NomsEnTexte[nom]) : QString();
}

QString CheminDePrise(const QString &dossier, int nom, int prise)
{
    return QStringLiteral("%1/%2-%3.wav").arg(dossier, NomDeFichierVoix(nom)).arg(prise);
}

bool LirePrise(const QString &chemin, std::vector<float> &echantillons, QString *erreur)
{
    if (!QFileInfo::exists(chemin))
        return Echec(erreur, QStringLiteral("le fichier est absent"));
    SF_INFO info{};
    FichierSon f(sf_open(QFile::encodeName(chemin).constData(), SFM_READ, &info));
    if (!f)
        return Echec(erreur, QStringLiteral("le fichier n’est pas un son lisible"));
    // Nothing is resampled or mixed down: a file at another rate would give spectra that do not
    // line up with the live ones.
    if (info.channels != 1 || info.samplerate != Voix::Frequence)
        return Echec(erreur,
                     QStringLiteral("le son n’est pas enregistré en mono à 16 kHz "
                                    "(%1 voie(s) à %2 Hz)")
                             .arg(info.channels)
                             .arg(info.samplerate));
    if (info.frames <= 0)
        return Echec(erreur, QStringLiteral("le son est vide"));
    // Checked on the header, before the buffer is sized: at 16 kHz at most 160000 samples are ever
    // allocated.
    if (info.frames > EchantillonsMaxParPrise)
        return Echec(erreur, QStringLiteral("le son dure plus de 10 secondes"));
    echantillons.assign(size_t(info.frames), 0.f);
    const sf_count_t lus = sf_readf_float(f.get(), echantillons.data(), info.frames);
    if (lus <= 0)
        return Echec(erreur, QStringLiteral("le son ne peut pas être lu"));
    // A truncated file may give fewer frames than its header announces; the zeros left over would
    // otherwise pass for silence and lower the take's quietest level.
    echantillons.resize(size_t(lus));
    // A damaged float file may hold anything: the recogniser gets numbers it can compare.
    for (float &e : echantillons)
        e = std::isfinite(e) ? std::clamp(e, -1.f, 1.f) : 0.f;
    return true;
}

bool EcrirePrise(const QString &chemin, const float *echantillons, int nb, QString *erreur)
{
    const QString dossier = QFileInfo(chemin).absolutePath();
    if (!QDir().mkpath(dossier))
        return Echec(erreur,
                     QStringLiteral("Le dossier « %1 » ne peut pas être créé.").arg(dossier));
    // Until commit(), the bytes go to a temporary file: each early return below leaves an earlier
    // take of the same name as it was.
    QSaveFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly))
        return Echec(erreur,
                     QStringLiteral("« %1 » ne peut pas être écrit : %2")
                             .arg(chemin, fichier.errorString()));
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = Voix::Frequence;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The inner block closes the sound file before commit(): closing is what completes the WAV
    // header, so it must come before the file takes its final name.
    bool ok = false;
    {
        // The last argument, 0, leaves the descriptor open when libsndfile closes, since it
        // belongs to the QSaveFile, which still needs it for commit().
        FichierSon f(sf_open_fd(fichier.handle(), SFM_WRITE, &info, 0));
        if (f) {
            // Values beyond full scale are clipped, not wrapped.
            sf_command(f.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
            ok = sf_writef_float(f.get(), echantillons, nb) == nb;
        }
    }
    if (!ok || !fichier.commit())
        return Echec(erreur, QStringLiteral("« %1 » ne peut pas être écrit.").arg(chemin));
    return true;
}

std::array<int, Voix::NbMots> GabaritsVoix::Prises() const
{
    std::array<int, Voix::NbMots> prises{};
    for (const GabaritVoix &g : gabarits) {
        // Templates can also be built outside this loader, so a number out of range is skipped
        // rather than written past the array.
        if (g.nom >= 0 && g.nom < Voix::NbMots)
            ++prises[g.nom];
    }
    return prises;
}

bool GabaritsVoix::Complets(QString *raison) const
{
    const auto prises = Prises();
    QStringList manquants;
    // Only the seven names count here; "dièse" and "bémol" have their own check, as they are not
    // needed when no altered note can be shown.
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        if (prises[nom] == 0)
            manquants << QStringLiteral("« %1 »").arg(TexteDuNomVoix(nom));
    }
    if (manquants.isEmpty())
        return true;
    return Echec(raison,
                 QStringLiteral("Aucune prise utilisable pour %1 : enregistrez votre voix dans "
                                "« Ma voix… » avant de vérifier vos réponses à la voix.")
                         .arg(manquants.join(QStringLiteral(", "))));
}

bool GabaritsVoix::AlterationsCompletes(QString *raison) const
{
    const auto prises = Prises();
    QStringList manquants;
    for (int mot : {Voix::Diese, Voix::Bemol}) {
        if (prises[size_t(mot)] == 0)
            manquants << QStringLiteral("« %1 »").arg(TexteDuNomVoix(mot));
    }
    if (manquants.isEmpty())
        return true;
    return Echec(raison,
                 QStringLiteral("Les notes affichées peuvent porter un dièse ou un bémol, mais "
                                "votre voix n’a pas encore de prise pour %1 : enregistrez ces "
                                "mots dans « Ma voix… » pour répondre « fa dièse » ou "
                                "« si bémol » à la voix.")
                         .arg(manquants.join(QStringLiteral(" et "))));
}

// Fits the line in one pass, from running sums of x, y and their products. With `nb` at 0 no frame
// is read and the answer is 0, so a word that ends with the take needs no check by the caller.
float DecroissanceApres(const float *energie, int nb, float plancher)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    int compte = 0;
    float haut = -1000;
    float bas = 1000;
    for (int t = 0; t < nb && t < 60; ++t) {
        // Stops at the first frame near the floor instead of skipping it: a noise that comes later
        // must not join the fit.
        if (energie[t] < plancher + 3)
            break;
        const double x = t;
        const double y = energie[t];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
        haut = std::max(haut, energie[t]);
        bas = std::min(bas, energie[t]);
        ++compte;
    }
    // Five frames at least and 6 dB between the loudest and the quietest: on less, the slope would
    // mostly measure the noise.
    if (compte < 5 || haut - bas < 6)
        return 0;
    // These are the variances and the covariance, each times compte², so the test below compares
    // the squared correlation with 0.7 without dividing. A level tail has vy at 0 and is refused
    // there.
    const double vx = compte * sxx - sx * sx;
    const double vy = compte * syy - sy * sy;
    const double cxy = compte * sxy - sx * sy;
    // An echo dies away along a line; a word's own fading, or a weak ending that holds and
    // stops, does not.
    if (vx <= 0 || vy <= 0 || cxy * cxy < 0.7 * vx * vy)
        return 0;
    // Faster than this is a word's own fading: a room that dies away within a quarter second
    // adds no echo to hear.
    const double pente = -cxy / vx;
    // Over a floor of 0, the energies 20, 19, 18, 17, 16, 15, 14 fall 6 dB along a line and give
    // 1. The energies 20, 17, 14, 11, 8, 5 give a slope of 3, above 2.4, and so 0. A rising tail
    // has a negative slope and gives 0 too.
    return pente > 0 && pente <= DecroissanceEchoMax ? float(pente) : 0.f;
}

// Works on a smoothed energy curve with thresholds set between its floor and its peak.
// `decroissance` and `finAvantEcho` are filled before the length checks, so they may be set even
// when the result is false.
bool RognerPrise(const AnalyseComplete &analyse,
                 int &debut,
                 int &fin,
                 QString *erreur,
                 float *decroissance,
                 int *finAvantEcho)
{
    const int n = analyse.nbTrames;
    if (n < Voix::TramesMinParGabarit)
        return Echec(erreur, QStringLiteral("la prise est trop courte"));
    // Smoothed over three frames, so that one crackle is not a word.
    std::vector<float> energie(size_t(n), 0.f);
    for (int t = 0; t < n; ++t) {
        double somme = 0;
        int nb = 0;
        // The mean is taken on powers, not on decibels; the first and last frames have two values
        // to average instead of three.
        for (int d = -1; d <= 1; ++d) {
            if (t + d >= 0 && t + d < n) {
                somme += std::pow(10.0, analyse.trames[t + d].energieBande / 10);
                ++nb;
            }
        }
        // The bound keeps the logarithm finite on digital silence: such a frame counts as -120 dB.
        energie[t] = float(10 * std::log10(std::max(somme / nb, 1e-12)));
    }
    const float plancher = *std::min_element(energie.begin(), energie.end());
    const float crete = *std::max_element(energie.begin(), energie.end());
    if (crete < NiveauMin)
        return Echec(erreur, QStringLiteral("on n’y entend rien : la voix est trop faible"));
    if (crete - plancher < EmergenceMin)
        return Echec(erreur,
                     QStringLiteral("on n’y entend pas de mot qui se détache du bruit de fond"));
    // The higher of two limits: with a floor at -50 and a peak at 0, it is -35; with a noisy floor
    // at -10 and a peak at 20, it is 0. As the peak stands at least 15 dB over the floor, the
    // threshold lies below the peak, and the searches from both ends are sure to stop inside the
    // take.
    const float seuil = std::max(plancher + 10, crete - 35);
    int premier = 0;
    while (energie[premier] < seuil)
        ++premier;
    // Needs a threshold no higher than the peak, as it has no check of its own against running
    // below frame 0; the three uses here keep to that.
    const auto derniereAuDessus = [&](float s) {
        int t = n - 1;
        while (energie[size_t(t)] < s)
            --t;
        return t;
    };
    const int dernier = derniereAuDessus(seuil);
    // Where the voice falls away: an echo that dies along a line may be the room's, and then
    // the word ends where it began; otherwise the word's whole fading is kept.
    const int chute = derniereAuDessus(std::max(plancher + 10, crete - Voix::ChuteDebutEcho));
    const float echo = DecroissanceApres(energie.data() + chute + 1, n - chute - 1, plancher);
    if (decroissance)
        *decroissance = echo;
    if (finAvantEcho) {
        // The limit 20 dB under the peak is never lower than `seuil`, so this end never falls
        // after `dernier`.
        const int avantEcho
                = echo > 0 ? derniereAuDessus(std::max(plancher + 10, crete - ChuteFin)) : dernier;
        *finAvantEcho = std::min(n - 1, avantEcho + MargeApres);
    }
    // With loud frames from 20 to 59, the word kept runs from 16 to 60, both included: 45 frames.
    // The lengths below are tested with these margins in.
    debut = std::max(0, premier - MargeAvant);
    fin = std::min(n - 1, dernier + MargeApres);
    if (fin - debut + 1 > Voix::TramesMaxParGabarit)
        return Echec(erreur, QStringLiteral("la prise dure trop longtemps pour un seul nom"));
    if (fin - debut + 1 < Voix::TramesMinParGabarit)
        return Echec(erreur, QStringLiteral("le mot est trop court"));
    return true;
}

// The template joins the list only at the very end, so a take refused on the way leaves `gabarits`
// unchanged. Its cepstra and features are sized here but stay unfilled until PreparerGabarits().
bool AjouterPrise(GabaritsVoix &gabarits,
                  AnalyseVoix &analyse,
                  int nom,
                  int prise,
                  const float *echantillons,
                  int nb,
                  QString *erreur)
{
    if (nom < 0 || nom >= Voix::NbMots)
        return Echec(erreur, QStringLiteral("nom de note inconnu"));
    const AnalyseComplete complete = AnalyserTout(analyse, echantillons, std::max(nb, 0));
    int debut = 0;
    int fin = 0;
    float decroissance = 0;
    int finAvantEcho = 0;
    if (!RognerPrise(complete, debut, fin, erreur, &decroissance, &finAvantEcho))
        return false;
    GabaritVoix g;
    g.decroissance = decroissance;
    // Raised to the shortest length allowed, so that a take cut at its echo later is still long
    // enough to compare.
    g.longueurAvantEcho = std::max(Voix::TramesMinParGabarit, finAvantEcho - debut + 1);
    g.nom = nom;
    g.prise = prise;
    g.longueur = fin - debut + 1;
    g.spectres.resize(size_t(g.longueur));
    g.cepstres.resize(size_t(g.longueur));
    g.traits.resize(size_t(g.longueur));
    g.niveau = -1000;
    for (int t = 0; t < g.longueur; ++t) {
        g.spectres[t] = complete.trames[debut + t].spectre;
        g.niveau = std::max(g.niveau, complete.trames[debut + t].energieBande);
    }
    // The noise: the mean of the frames within 3 dB of the quietest one.
    float calme = 1000;
    // The whole take is searched, not just the word: the quiet moments around it are what tell the
    // room's noise.
    for (int t = 0; t < complete.nbTrames; ++t)
        calme = std::min(calme, complete.trames[t].energieBande);
    int nbCalmes = 0;
    for (int t = 0; t < complete.nbTrames; ++t) {
        if (complete.trames[t].energieBande > calme + 3)
            continue;
        for (int k = 0; k < Voix::NbCases; ++k)
            g.bruit[k] += complete.trames[t].spectre[k];
        ++nbCalmes;
    }
    for (float &b : g.bruit)
        b /= float(std::max(nbCalmes, 1));
    gabarits.gabarits.push_back(std::move(g));
    return true;
}

// Meant to run once on a set of takes: with an echo, it shortens them and clears their spectra in
// place, and a second run would clear them again.
void PreparerGabarits(GabaritsVoix &gabarits, AnalyseVoix &analyse)
{
    // The room's echo, when most takes tell of one: the median of what they tell; and the
    // takes then end where it begins.
    std::vector<float> decroissances;
    // A take that tells of no echo votes for a dry room, with the steepest value.
    for (const GabaritVoix &g : gabarits.gabarits)
        decroissances.push_back(g.decroissance > 0 ? g.decroissance : Voix::DecroissanceSeche);
    gabarits.decroissance = Voix::DecroissanceSeche;
    if (!decroissances.empty()) {
        // The upper middle value is taken, so an even split counts as dry: 0.8, 1.2, 6, 6 gives 6,
        // while 0.8, 1.2, 6 gives 1.2 and the takes are treated for echo.
        std::nth_element(decroissances.begin(),
                         decroissances.begin() + decroissances.size() / 2,
                         decroissances.end());
        gabarits.decroissance = std::clamp(
                decroissances[decroissances.size() / 2], 0.3f, Voix::DecroissanceSeche);
    }
    if (gabarits.decroissance < Voix::DecroissanceSeche) {
        for (GabaritVoix &g : gabarits.gabarits) {
            // The three arrays shrink with `longueur`, as the sums further down walk the whole of
            // `traits`.
            if (g.longueurAvantEcho > 0 && g.longueurAvantEcho < g.longueur) {
                g.longueur = g.longueurAvantEcho;
                g.spectres.resize(size_t(g.longueur));
                g.cepstres.resize(size_t(g.longueur));
                g.traits.resize(size_t(g.longueur));
            }
            // Cleared of the room's late echo as the stream is; from the end, so that each
            // frame is foreseen from one not yet cleared.
            for (int t = g.longueur - 1; t >= Voix::RetardEcho; --t)
                RetirerEcho(g.spectres[size_t(t)],
                            g.spectres[size_t(t - Voix::RetardEcho)],
                            g.bruit,
                            gabarits.decroissance);
        }
    }
    // With a scale of 1 and a gain of 0, the call below yields the raw features of the takes, on
    // which the spread is then measured.
    gabarits.echelle.fill(1.f);
    const SpectreVoix silence{};
    CompenserGabarits(gabarits, analyse, silence, 0);

    // Each feature scaled to unit spread over all takes, so that none outweighs the others.
    std::array<double, Voix::NbTraits> somme{};
    std::array<double, Voix::NbTraits> carres{};
    double nb = 0;
    double niveaux = 0;
    for (const GabaritVoix &g : gabarits.gabarits) {
        for (const TraitsVoix &x : g.traits) {
            for (int d = 0; d < Voix::NbTraits; ++d) {
                somme[d] += x[d];
                carres[d] += double(x[d]) * x[d];
            }
            ++nb;
        }
        niveaux += g.niveau;
    }
    // A feature with a mean of 2 and a mean square of 13 has a variance of 9 and gets the scale
    // 1/3. The lower bound of 1e-6 keeps a feature that hardly varies from a scale above 1000.
    // Without takes, the scale stays at 1.
    for (int d = 0; d < Voix::NbTraits && nb > 1; ++d) {
        const double moyenne = somme[d] / nb;
        const double variance = std::max(carres[d] / nb - moyenne * moyenne, 1e-6);
        gabarits.echelle[d] = float(1 / std::sqrt(variance));
    }
    gabarits.niveau = gabarits.gabarits.empty() ? 0 : float(niveaux / gabarits.gabarits.size());
    // The cepstra are already right: only the scaling has to be done again.
    for (GabaritVoix &g : gabarits.gabarits)
        CalculerTraits(g, gabarits.echelle);
}

// Starts from the stored spectra each time, so the noise of one call does not add to that of the
// call before. The noise is added to powers, where sounds sum, before the cepstra are taken.
void CompenserGabarits(GabaritsVoix &gabarits,
                       AnalyseVoix &analyse,
                       const SpectreVoix &bruit,
                       float gain)
{
    SpectreVoix entendu{};
    for (GabaritVoix &g : gabarits.gabarits) {
        for (int t = 0; t < g.longueur; ++t) {
            for (int k = 0; k < Voix::NbCases; ++k)
                entendu[k] = g.spectres[t][k] + gain * bruit[k];
            analyse.Cepstre(entendu, g.cepstres[t]);
        }
        // After the loop, not inside it: the deltas of a frame look two frames ahead, at cepstra
        // that must be up to date.
        CalculerTraits(g, gabarits.echelle);
    }
}

// A folder that does not exist is no `cause`: every take is then skipped, and it is Complets()
// that tells which names are missing.
ChargementVoix ChargerPrises(const QString &dossier, bool alterations)
{
    ChargementVoix resultat;
    // A folder that cannot be read hides its takes: say so, not that they are missing.
    const QFileInfo infoDossier(dossier);
    const QString nomDossier = QDir::toNativeSeparators(dossier);
    if (infoDossier.exists() && !infoDossier.isDir()) {
        resultat.cause = QStringLiteral("Le dossier des prises de votre voix, « %1 », est un "
                                        "fichier : déplacez ou renommez ce fichier, puis "
                                        "enregistrez votre voix dans « Ma voix… ».")
                                 .arg(nomDossier);
        return resultat;
    }
    // The right to enter a folder is apart from the right to list it: without it, the files inside
    // cannot be reached and would look absent.
    if (infoDossier.isDir() && (!infoDossier.isReadable() || !infoDossier.isExecutable())) {
        resultat.cause = QStringLiteral("Le dossier des prises de votre voix, « %1 », ne peut pas "
                                        "être lu : rendez-le lisible (chmod u+rx), puis "
                                        "recommencez.")
                                 .arg(nomDossier);
        return resultat;
    }
    AnalyseVoix analyse;
    std::vector<float> echantillons;
    for (int nom = 0; nom < (alterations ? Voix::NbMots : Voix::NbNoms); ++nom) {
        for (int prise = 1; prise <= Voix::PrisesParNom; ++prise) {
            const QString chemin = CheminDePrise(dossier, nom, prise);
            if (!QFileInfo::exists(chemin))
                continue;
            QString raison;
            // AjouterPrise() runs only if the file was read, so `raison` holds the reason of the
            // step that failed. The buffer is reused from one take to the next.
            if (!LirePrise(chemin, echantillons, &raison)
                || !AjouterPrise(resultat.gabarits,
                                 analyse,
                                 nom,
                                 prise,
                                 echantillons.data(),
                                 int(echantillons.size()),
                                 &raison)) {
                // The path and the reason are put in by one call, so that a "%4" in a folder's
                // name is not taken for a place to fill.
                resultat.erreurs << QStringLiteral("Prise « %1 » n° %2 (%3) : %4.")
                                            .arg(TexteDuNomVoix(nom))
                                            .arg(prise)
                                            .arg(QDir::toNativeSeparators(chemin), raison);
            }
        }
    }
    PreparerGabarits(resultat.gabarits, analyse);
    return resultat;
}

// Loads and prepares everything as a real opening would, since a file that exists may still hold
// no usable word.
bool VoixPrete(QString *raison, const QString &dossier, bool alterations)
{
    const ChargementVoix chargement = ChargerPrises(dossier, alterations);
    if (!chargement.cause.isEmpty())
        return Echec(raison, chargement.cause);
    QString manque;
    // Unusable files alone do not prevent starting: each name needs just one good take.
    if (chargement.gabarits.Complets(&manque)) {
        if (!alterations || chargement.gabarits.AlterationsCompletes(&manque))
            return true;
        return Echec(raison, manque);
    }
    // Here the files refused are listed under the missing names, one a line, as they may be why a
    // name has no take.
    QString message = manque;
    if (!chargement.erreurs.isEmpty())
        message += QLatin1Char('\n') + chargement.erreurs.join(QLatin1Char('\n'));
    return Echec(raison, message);
}
