#pragma once

// The recogniser's tuned values. Frames are 10 ms; distances are per frame, over features
// scaled to unit spread.
struct ReglagesVoix
{
    // Finding words: band energy above the tracked noise floor, in dB.
    float seuilDebut = 9; // a word starts when this loud for `tramesDebut` frames
    float seuilFin = 6;   // and ends when this quiet for `tramesFin` frames
    float sousCrete = 35; // or when this far under the loudest frame since it started
    int tramesDebut = 2;
    int tramesFin = 5;
    int tramesAvant = 15; // heard before the start: "f" and "s" lie above the band
    // The echo of a word: frames no louder (dB) than this over the echo that the room's decay
    // foresees from what came before are echo, and cost this much a frame as a pause.
    float margeEcho = 3;
    float coutEcho = 2;
    // A word's own sound: frames this far above the echo foreseen, `tramesMinMot` at least.
    float margeMot = 4.5f;

    // Matching, frame by frame.
    float poidsDeltas = 0.8f;
    float penaliteRester = 0.3f; // one input frame on the same frame of a take
    float penaliteSaut = 0.3f;   // one frame of a take skipped
    float penaliteMot = 3;       // one more word
    float penaliteSilence = 1;   // one more pause
    float poidsForte = 0.3f;     // per dB that a pause stands above the start of a word
    float faisceau = 30;         // hypotheses further than this from the best are dropped
    float faisceauAccord = 6;    // those nearer must all agree before a word is settled
    int tramesMinMot = 8;        // fewer loud frames: a click or a crackle, no word
    int tramesMaxMot = 200;      // longer: no name is said that slowly
    int rayon = 3;               // frames either side of a word's ends when names compete

    // Deciding: the best name must beat the second by this share of its distance, and be
    // this near to the take.
    float ecartMin = 0.05f;
    float distanceMax = 7;
    // A voice unlike the takes must win by more: the share above is multiplied by one plus
    // these for each unit of difference, in speed (the log of the length's ratio, beyond
    // `vitesseLibre`) and in level (per 6 dB beyond `niveauLibre` dB).
    float poidsVitesse = 4;
    float vitesseLibre = 0.25f;
    float poidsNiveau = 1;
    float niveauLibre = 6;
    // A word heard in the echo of the last one, this many dB under it and still asked this much
    // more, is that word's echo and is not answered.
    float sousLeDernierEcho = 12;
    float exigenceEcho = 2;
    // The learner's pace: a name said as fast as the names just before it (sure ones that ended
    // less than `tramesRythme` frames before it began) is asked this share less for its speed,
    // and its loud frames are counted in time scaled to that pace, down to `tramesMinRythme`.
    float partRythme = 0.5f;
    int tramesRythme = 100;
    int tramesMinRythme = 7;
};
