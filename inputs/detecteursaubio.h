#pragma once

#include <QtGlobal>

#include <memory>

// aubio's onset detector and its YIN pitch detector, on hops of `pas` samples and windows of
// `fenetre`, with aubio's types kept out of the other headers. The caller fills the hop and
// the window, then asks.
class DetecteursAubio
{
public:
    // `reattaqueMin`: seconds within which two attacks are one; `silence`: dBFS below which
    // nothing is heard.
    DetecteursAubio(int frequence, int pas, int fenetre, double reattaqueMin, float silence);
    ~DetecteursAubio();
    DetecteursAubio(const DetecteursAubio &) = delete;
    DetecteursAubio &operator=(const DetecteursAubio &) = delete;

    float *Pas();     // the last hop, oldest sample first
    float *Fenetre(); // the last window, newest sample first

    // Whether the onset detector hears an attack in the hop.
    bool Attaque();
    // Where, in samples since the stream began, the last attack was.
    qint64 DerniereAttaque() const;
    // YIN on the window: the pitch in Hz (0: none), and its confidence.
    struct Hauteur
    {
        float hertz = 0.f;
        float confiance = 0.f;
    };
    Hauteur MesurerHauteur();

    // Forgets the past that aubio keeps of its own windows.
    void Reinitialiser();

private:
    struct Aubio;
    struct LibererAubio
    {
        void operator()(Aubio *aubio) const;
    };
    void Creer();

    int m_frequence = 48000;
    int m_pas = 256;
    int m_fenetre = 2048;
    double m_reattaqueMin = 0.06;
    float m_silence = -70.f;
    std::unique_ptr<Aubio, LibererAubio> m_aubio;
};
