// Word and phrase lists of the sample collection. Written for this project: the generator
// combines them into lines, so no line of the collection comes from an existing hymn.

// Line openers: a subject with its verb, or a call; each reads well on its own.
export const OPENERS = [
  'Mi alma canta', 'Tu gracia me sostiene', 'En tu presencia', 'Alzad la voz',
  'Del cielo viene', 'Tu amor me guía', 'Hoy te alabamos', 'Bendito seas',
  'Mi corazón descansa', 'La noche pasa', 'El alba anuncia', 'Con gozo vengo',
  'Tu mano fuerte', 'Nos llamas, Padre', 'Jesús, amigo fiel', 'Oh Dios eterno',
  'Tu Espíritu consuela', 'Mi fe se afirma', 'Tu voz me llama', 'Aquí me tienes',
  'Te doy mi vida', 'Camino contigo', 'Por tu bondad', 'Sobre las aguas',
  'Entre las sombras', 'Cantad, hermanos', 'Mi barca avanza', 'El pueblo entero',
  'Los montes cantan', 'La creación te aclama', 'Tu luz alumbra', 'Tu paz desciende',
  'Mi voz se eleva', 'Señor, tú sabes', 'Contigo, Cristo', 'Rey de los siglos',
  'El peregrino marcha', 'Nuestra esperanza', 'Tu nombre es refugio', 'Un canto nuevo',
  'La fuente de vida', 'Mi sed se calma', 'Tu cruz me enseña', 'El mundo espera',
  'Las aves cantan', 'El sol se esconde', 'Tu tierno cuidado', 'Mi pena se aleja',
  'Venimos juntos', 'Un solo pueblo', 'Tu mesa está lista', 'La brisa suave',
  'Mi pobre ofrenda', 'Tu fiel promesa', 'En la llanura', 'Junto a tu pecho',
  'Cuando amanece', 'Cuando la tarde cae', 'Si el miedo acecha', 'Aunque la senda es larga',
  'Aunque el mar se agite', 'Cada mañana', 'Gracia divina', 'Amor sin medida',
  'Santo Señor', 'Cristo, mi roca', 'Oh Rey de gloria', 'Cantad al Señor',
  'Mis manos se alzan', 'La lluvia temprana', 'Un río de gracia', 'Tu Reino avanza',
  'Llega el consuelo', 'Mi hogar eres tú', 'La vela encendida', 'El trigo madura',
]

// Line endings: a complement that follows any opener.
export const COMPLEMENTS = [
  'con gratitud sincera', 'por siempre jamás', 'en la mañana clara', 'junto al río sereno',
  'bajo tu abrigo fiel', 'en medio del dolor', 'cual faro en la tormenta', 'hasta el final del día',
  'en cada amanecer', 'con himnos de alegría', 'al pie de tu cruz', 'sobre el monte santo',
  'en tu santa paz', 'por tu gran amor', 'y me das tu perdón', 'con manos abiertas',
  'sin temor ni duda', 'en la casa del Padre', 'bajo el cielo azul', 'en el valle oscuro',
  'con dulce armonía', 'como el rocío al alba', 'más allá del mar', 'en la hora de prueba',
  'con fuego de amor', 'a través del desierto', 'en cada paso del camino', 'mientras dura la noche',
  'y nunca me olvidas', 'con voz de júbilo', 'hacia la patria eterna', 'con corazón sencillo',
  'en tu fiel regazo', 'a la orilla del lago', 'bajo la lluvia mansa', 'como un niño en tus brazos',
  'con esperanza viva', 'sin cansarse jamás', 'ante tu trono', 'al son de las campanas',
  'en la quietud del alma', 'y todo se ilumina', 'y el alma se renueva', 'por sendas de verdad',
  'en cada lágrima', 'con fe renovada', 'entre hermanos y amigos', 'de la tierra al cielo',
  'como la aurora nueva', 'con la gracia del Señor', 'en tu amor eterno', 'hasta el día de tu venida',
  'junto a la fuente viva', 'en los campos dorados', 'bajo tus alas', 'con gozo desbordante',
  'y la tristeza huye', 'desde lo profundo', 'con todo el corazón', 'en tu templo santo',
  'por la senda angosta', 'con paso firme', 'y canta sin cesar', 'entre luces y sombras',
  'al caer la tarde', 'en la fiel compañía', 'con la mirada en ti', 'y la noche se aclara',
]

// Lines that stand alone.
export const WHOLE_LINES = [
  '¡Aleluya, cantad al Señor!', '¿Quién como tú, Señor?', '¿Dónde hallaré descanso igual?',
  '¿Qué sombra apagará tu luz?', '¡Oh, qué dulce es tu paz!', '¡Cantad, cantad con alegría!',
  '¡Alabad su nombre sin cesar!', '¿Cómo no cantar tu amor?', '¿Quién dará la mano al caído?',
  '¡Ven pronto, Rey de luz!', '¡Qué gran amor nos das!', '“Sigue adelante”, me dice tu voz',
  'y el viento susurra: “Hay esperanza”', '“Aquí estoy”, responde mi alma',
  'la gracia nos alcanza una vez más', 'y el cielo entero canta en su honor',
  '¡Gloria, gloria al Rey de amor!', 'tu amor no tiene fin',
]

// Refrain lines: sung by all, so they lean on calls and exclamations.
export const REFRAIN_LINES = [
  '¡Cantad, cantad al Rey de amor!', '¡Gloria a ti, Señor Jesús!', '¡Gracia, gracia sin igual!',
  '¡Oh, alma mía, canta y alaba!', 'Ven, Señor, a mi corazón', 'Tu amor me basta, Señor',
  '¡Alabad, pueblos, al Creador!', 'Mi refugio eres tú', 'Cristo vive, cantad con fe',
  '¡Qué hermoso es tu nombre, Señor!', 'Contigo siempre quiero andar', '¡Aleluya, gloria al Salvador!',
  'Tu paz inunda el alma entera', '¡Cantad, hermanos, con gozo!', 'En ti confío, mi Señor',
  '¡Oh, gracia que me levantó!', 'Tu luz no se apaga jamás', '¡Santo es el Rey de la creación!',
]

// Words that keep their capital letter inside a line.
export const PROPER = new Set([
  'Señor', 'Dios', 'Jesús', 'Cristo', 'Padre', 'Rey', 'Espíritu', 'Creador', 'Salvador',
  'Maestro', 'Reino', 'Cordero', 'Sion',
])

// Title pieces.
export const TITLE_HEADS = [
  'Luz', 'Canto', 'Himno', 'Camino', 'Fuente', 'Gozo', 'Paz', 'Refugio', 'Promesa', 'Senda',
  'Voz', 'Roca', 'Fuego', 'Alba', 'Corona', 'Mesa', 'Puerta', 'Río', 'Jardín', 'Ofrenda',
  'Plegaria', 'Clamor', 'Cántico', 'Abrigo', 'Tesoro', 'Ancla', 'Estrella', 'Pan', 'Agua',
  'Aurora', 'Llamado', 'Eco', 'Hogar', 'Cosecha', 'Vigilia', 'Marcha', 'Rocío', 'Faro',
]
export const TITLE_TAILS = [
  'la mañana', 'gracia', 'amor', 'esperanza', 'gloria', 'paz', 'vida', 'luz', 'fe',
  'los siglos', 'la tarde', 'Sion', 'la cruz', 'mi alma', 'los redimidos', 'la ciudad santa',
  'la aurora', 'mi Señor', 'los cielos', 'la promesa', 'la victoria', 'alabanza', 'consuelo',
  'misericordia', 'libertad', 'perdón', 'los peregrinos', 'la montaña', 'bendición', 'mi Rey',
]
export const TITLE_CALLS = [
  'Cantad al Señor', 'Alabad al Rey', 'Venid con gozo', 'Alzad la voz', 'Cantemos juntos',
  'Sigamos a Cristo', 'Miremos al cielo', 'Demos gracias', 'Velad y orad', 'Celebrad su amor',
]
export const TITLE_CALL_TAILS = [
  '', ' eterno', ' con alegría', ' hoy', ', hermanos', ' sin cesar', ' de corazón', ' en la mañana',
]
export const TITLE_SHORT = [
  'Ancla', 'Gracia', 'Refugio', 'Aleluya', 'Consuelo', 'Victoria', 'Mi Pastor', 'Bendición', 'Hosanna',
]
export const TITLE_LONG_TAILS = [
  'mientras dura la noche', 'en la mañana de la fe', 'hasta el día de su venida',
  'con el alma agradecida', 'bajo el cielo de la promesa', 'junto a la fuente de la vida',
]
export const TITLE_EXCLAMATIONS = [
  '¡Oh, qué amor!', '¡Gloria al Cordero!', '¡Aleluya al Rey!', '¡Qué gran Salvador!',
  '¡Oh, gracia sin fin!', '¡Cristo vive!', '¡Cantad, naciones!', '¡Despierta, alma mía!',
  '¡Qué hermoso día!', '¡Ven, Espíritu!', '¡Santo es su nombre!', '¡Brilla, luz divina!',
]
export const TITLE_QUESTIONS = [
  '¿Quién como tú?', '¿Por qué temer?', '¿Hay lugar para mí?', '¿Quién me guiará?',
  '¿A dónde iré?', '¿Cómo no cantar?', '¿Oyes su voz?', '¿Quién dará consuelo?',
]
export const TITLE_MINE = [
  'Tu amor me guía', 'Tu voz me llama', 'Tu gracia me basta', 'Tu luz me alumbra',
  'Tu paz me cubre', 'Tu mano me sostiene', 'Tu cruz me salva', 'Tu nombre me consuela',
]
export const TITLE_PLACES = [
  'En la quietud', 'En tus manos', 'En el valle', 'En la montaña', 'Junto al río',
  'Bajo tus alas', 'Ante tu trono', 'Al pie de la cruz', 'En la barca', 'Sobre la roca',
]
export const TITLE_VOCATIVES = [
  'Oh Dios de amor', 'Oh Cristo fiel', 'Oh Padre santo', 'Oh Rey eterno', 'Oh luz divina',
  'Oh fuente viva', 'Oh pastor amado', 'Oh Espíritu santo',
]
export const TITLE_QUOTED = [
  'Mi “sí” al Maestro', 'El “amén” del peregrino', 'Un “gracias” sincero', 'Su “ven” de amor',
]

// Scripture references only (book, chapter and verse numbers); no verse text is used.
export const BOOKS = [
  ['Génesis', 50], ['Éxodo', 40], ['Deuteronomio', 34], ['Josué', 24], ['Salmos', 150],
  ['Proverbios', 31], ['Isaías', 66], ['Jeremías', 52], ['Lamentaciones', 5], ['Miqueas', 7],
  ['Sofonías', 3], ['Mateo', 28], ['Marcos', 16], ['Lucas', 24], ['Juan', 21], ['Hechos', 28],
  ['Romanos', 16], ['1 Corintios', 16], ['2 Corintios', 13], ['Gálatas', 6], ['Efesios', 6],
  ['Filipenses', 4], ['Colosenses', 4], ['1 Tesalonicenses', 5], ['2 Timoteo', 4], ['Hebreos', 13],
  ['Santiago', 5], ['1 Pedro', 5], ['1 Juan', 5], ['Apocalipsis', 22], ['Cantar de los Cantares', 8],
]
