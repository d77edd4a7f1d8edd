;   each label opens a loop that nothing closes
L1:
Say, 1
L2:
Say, 2
L3:
Say, 3
L4:
Say, 4
L5:
Say, 5
L6:
Say, 6
L7:
Say, 7
L8:
Say, 8
L9:
Say, 9
L10:
Say, 10
L11:
Say, 11
L12:
Say, 12
L13:
Say, 13
L14:
Say, 14
L15:
Say, 15
L16:
Say, 16
L17:
Say, 17
L18:
Say, 18
L19:
Say, 19
L20:
Say, 20
L21:
Say, 21
L22:
Say, 22
L23:
Say, 23
L24:
Say, 24
L25:
Say, 25
L26:
Say, 26
L27:
Say, 27
L28:
Say, 28
L29:
Say, 29
L30:
Say, 30
L31:
Say, 31
L32:
Say, 32
L33:
Say, 33
L34:
Say, 34
L35:
Say, 35
L36:
Say, 36
L37:
Say, 37
L38:
Say, 38
L39:
Say, 39
L40:
Say, 40
L41:
Say, 41
L42:
Say, 42
L43:
Say, 43
L44:
Say, 44
L45:
Say, 45
L46:
Say, 46
L47:
Say, 47
L48:
Say, 48
L49:
Say, 49
L50:
Say, 50
L51:
Say, 51
L52:
Say, 52
L53:
Say, 53
L54:
Say, 54
L55:
Say, 55
L56:
Say, 56
L57:
Say, 57
L58:
Say, 58
L59:
Say, 59
L60:
Say, 60
L61:
Say, 61
L62:
Say, 62
L63:
Say, 63
L64:
Say, 64
L65:
Say, 65
L66:
Say, 66
L67:
Say, 67
L68:
Say, 68
L69:
Say, 69
L70:
Say, 70
L71:
Say, 71
L72:
Say, 72
L73:
Say, 73
L74:
Say, 74
L75:
Say, 75
L76:
Say, 76
L77:
Say, 77
L78:
Say, 78
L79:
Say, 79
L80:
Say, 80
L81:
Say, 81
L82:
Say, 82
L83:
Say, 83
L84:
Say, 84
L85:
Say, 85
L86:
Say, 86
L87:
Say, 87
L88:
Say, 88
L89:
Say, 89
L90:
Say, 90
L91:
Say, 91
L92:
Say, 92
L93:
Say, 93
L94:
Say, 94
L95:
Say, 95
L96:
Say, 96
L97:
Say, 97
L98:
Say, 98
L99:
Say, 99
L100:
Say, 100
L101:
Say, 101
L102:
Say, 102
