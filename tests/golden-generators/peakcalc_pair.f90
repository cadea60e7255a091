! peakcalc's console, summary and response-spectrum column file for one dialogue with
! individual periods, an fup override and one distance-magnitude pair, written from the
! run frame, pair header and result layouts and the model of rv_model.f90.
!
!   peakcalc_pair PARAMS SUMMARY MESSAGE DAMP FUP R AMAG COLUMN-FILE PER... > console
!
! Clock fields are written as '#' (the golden runner masks them).
program peakcalc_pair
  use rv_model
  implicit none
  character(len=80) :: arg, f_params, f_sum, msg, f_col
  character(len=8) :: cstem
  character(len=12) :: l_sd, l_psv, l_psa
  character(len=16) :: l_ratio
  character(len=*), parameter :: date = '##/##/##  ', time = '##:##:##.##'
  integer, parameter :: ns = 11, nc = 12
  real :: per(400), pgd, pgv, pga, psv, psa, sd, freq, omega
  real :: b_dom(3), b_eps(3), b_nx(3), b_nz(3), b_pk(3), ar
  integer :: nper, i, k, n

  call get_command_argument(1, f_params)
  call get_command_argument(2, f_sum)
  call get_command_argument(3, msg)
  call get_command_argument(4, arg)
  read (arg, *) damp
  call get_command_argument(5, arg)
  read (arg, *) fup
  call get_command_argument(6, arg)
  read (arg, *) r
  call get_command_argument(7, arg)
  read (arg, *) amag
  call get_command_argument(8, f_col)
  nper = command_argument_count() - 8
  do i = 1, nper
    call get_command_argument(8 + i, arg)
    read (arg, *) per(i)
  end do
  call set_pi()
  call banner(6)
  write (*, '(A)') ' Enter a message, if desired: '
  write (*, '(A)') ' Enter name of file with parameters (cr to quit): '
  write (*, '(A)') ' Enter name of summary file: '
  open (ns, file=f_sum, status='replace')
  call banner(ns)
  write (ns, '(A)') msg
  write (ns, '(2A)') ' output file: ', trim(f_sum)
  write (ns, '(A)') ' *** Results computed using PEAKCALC ***'
  write (ns, '(2A)') ' Date: ', date
  write (ns, '(2A)') ' Time: ', time
  write (ns, '(2A)') ' file with parameters: ', f_params(1:20)
  write (*, '(A)') ' Compute psv (y/n): '
  write (*, '(A)') ' Enter individual periods(y/n)?: '
  write (*, '(A)') ' Enter fractional damping, nperiods: '
  do i = 1, nper
    write (*, '(A)') '    Enter oscillator period: '
  end do
  ar = fup
  call get_params(trim(f_params))
  call write_params(ns)
  fup = fup_rule()
  write (ns, '(A,1P,E10.3)') ' fup calculated in driver = ', fup
  write (*, '(A,1P,E10.3)') ' fup calculated in driver = ', fup
  write (*, '(A)') '   Override this value (y,n)? '
  write (*, '(A)') '     Enter new value for fup: '
  fup = ar
  write (*, '(A,1X,F8.3)') '     You entered fup = ', fup
  write (ns, '(A,1P,E10.3)') ' calculated fup overridden; fup from user = ', fup

  write (*, '(A)') ' dist: '
  write (*, '(A)') ' amag: '
  write (*, '(A)') ' Enter name of column file for psv results: '
  open (nc, file=f_col, status='replace')
  n = index(f_col, '.') - 1
  if (n < 0) n = 0
  n = min(n, 8)
  cstem = '________'
  if (n > 0) cstem(1:n) = f_col(1:n)
  l_sd = ' sd:'//cstem
  l_psv = 'psv:'//cstem
  l_psa = 'psa:'//cstem
  l_ratio = 'psa/pga:'//cstem
  write (nc, '(T7,A,T15,A,T19,A,T32,A,T45,A,T58,A,T75,A)') 'per', 'freq', l_sd, l_psv, &
    l_psa, l_ratio, 'domfrqpsv'

  igm_or_osc = 1
  do k = 1, 3
    idisvelacc = k - 1
    if (k == 1) write (*, '(A)') '  Patience! Computing peak displacement'
    if (k == 2) write (*, '(A)') '  Patience! Computing peak velocity'
    if (k == 3) write (*, '(A)') '  Patience! Computing peak acceleration'
    ar = gm_rv()
    if (k == 1) pgd = ar
    if (k == 2) pgv = ar
    if (k == 3) pga = ar
    b_dom(k) = domfreq
    b_eps(k) = eps_rv
    b_nx(k) = nx
    b_nz(k) = nz
    b_pk(k) = pk_rms
  end do

  write (ns, '(A)') ''
  write (ns, '(A)') ' *********** NEW R AND M ********** '
  write (ns, '(A,1P,3(1X,E10.3))') ' r, amag, kappa = ', r, amag, kappa_f(amag)
  write (ns, '(2X,2A)') ' Time Start: ', time
  write (ns, '(2X,2A)') ' Column file: ', trim(f_col)
  write (ns, '(2X,A,1X,1P,E10.3)') ' const= ', const
  write (ns, '(2X,A,F6.3,1P,E9.2,2E10.3,E9.2)') ' amag, stress, fa, fb, durex= ', amag, &
    stress, fa, fb, durex
  write (ns, '(2X,A,1P,2(1X,E10.3))') ' am0, am0b_m0fa= ', am0, am0b_m0fa

  write (ns, '(T31,A,T43,A,T54,A,T63,A,T71,A,T74,A)') 'pga(cm/s2)', 'domfreq', 'eps', 'nx', &
    'nz', 'pk_rms'
  write (ns, '(1P,T31,E10.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2)') pga, b_dom(3), &
    b_eps(3), b_nx(3), b_nz(3), b_pk(3)
  write (ns, '(T32,A,T43,A,T54,A,T63,A,T71,A,T74,A)') 'pgv(cm/s)', 'domfreq', 'eps', 'nx', &
    'nz', 'pk_rms'
  write (ns, '(1P,T32,E9.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2)') pgv, b_dom(2), &
    b_eps(2), b_nx(2), b_nz(2), b_pk(2)
  write (ns, '(T34,A,T43,A,T54,A,T63,A,T71,A,T74,A)') 'pgd(cm)', 'domfreq', 'eps', 'nx', &
    'nz', 'pk_rms'
  write (ns, '(1P,T32,E9.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2)') pgd, b_dom(1), &
    b_eps(1), b_nx(1), b_nz(1), b_pk(1)
  write (ns, '(T19,A)') 'Arias intensity (cm/s)'
  write (ns, '(1P,T32,E9.2)') arias

  write (ns, '(2X,A,F6.3)') ' Fractional oscillator damping = ', damp
  write (ns, '(T3,A,4X,A,1X,A,1X,A,1X,A,4X,A,5X,A,5X,A,1X,A,1X,A)') 'per(s)', 'freq', &
    'psv(cm/s)', 'psa(cm/s2)', 'domfreq', 'eps', 'nx', 'nz', 'pk_rms', 'zupusd'
  igm_or_osc = 2
  do i = 1, nper
    write (*, '(A,I3,A,I3,A)') '+ Patience! Computing response spectra number ', i, &
      ' out of ', nper, ' periods.'
    perosc = per(i)
    psv = gm_rv()
    freq = 1.0/perosc
    omega = twopi/perosc
    psa = omega*psv
    sd = psv/omega
    write (ns, '(T2,F7.3,1X,F7.3,1P,1X,E9.2,1X,E10.2,0P,1X,F7.2,1X,F6.4,1X,F6.1,1X,F6.1,1X,' &
      //'F6.2,2X,F5.2)') perosc, freq, psv, psa, domfreq, eps_rv, nx, nz, pk_rms, zupusd
    write (nc, '(1X,F8.4,1X,F8.3,1P,T21,E10.3,T34,E10.3,T47,E10.3,0P,T67,F7.3,T75,F9.4)') &
      perosc, freq, sd, psv, psa, psa/pga, domfreq
  end do
  close (nc)
  write (ns, '(A)') ''
  write (ns, '(2X,2A)') ' Time Stop: ', time
  write (ns, '(2X,A,1X,F6.1)') ' Elapsed time (sec): ', 0.0
  write (*, '(A)') ' Compute results for another r and M (y/n;cr=quit)? '
  close (ns)

contains

  subroutine banner(nu)
    integer, intent(in) :: nu
    write (nu, '(A)') ''
    write (nu, '(A,F6.3,A)') '   ***************** KORVA, Version ', 2.2, &
      ' ************************'
    write (nu, '(A)') ''
  end subroutine banner

end program peakcalc_pair
